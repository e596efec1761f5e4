// One frame's worth of ball moves: 32 active balls on a field without hard
// signs, and on one whose only hard sign is walled in, so that every ball
// with a choice floods the whole field for it.
#include <benchmark/benchmark.h>
#include "scripted/scripted.h"
#include "engine/engine.h"

static bool sealed_sign;

static void lay_balls() {
    script_reset();
    set_mode(mode_match);
    settings = Settings{};
    settings.active_ball = true;
    settings.ball_color = 15 * 256;
    reset_arena(10);
    if (sealed_sign) {
        arena[cell_index(20, 1)] = cell_hard_sign;
        const int walls[4][2] = {{19, 1}, {21, 1}, {20, 0}, {20, 2}};
        for (const auto& w : walls) arena[cell_index(w[0], w[1])] = cell_wall;
    }
    for (int i = 0; i < ball_capacity; ++i) {
        Body& ball = *balls[i];
        const int16_t column = static_cast<int16_t>((i * 7) % 30 + (i % 2 ? 47 : 2));
        const int16_t row = static_cast<int16_t>((i * 11) % 45 + 2);
        ball.length = 2;
        ball.direction = dir_down;
        for (int k = 0; k <= 2; ++k) {
            ball.segments[k] = {column, static_cast<int16_t>(row - k)};
            arena[cell_index(column, row - k)] = k == 0 ? cell_head : cell_body;
        }
    }
}

static void BM_ActiveBallsFrame(benchmark::State& state) {
    static bool allocated;
    if (!allocated) allocate_balls();
    allocated = true;
    sealed_sign = state.range(0) != 0;
    lay_balls();
    int frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < ball_capacity; ++i) steer_active_ball(*balls[i]);
        if (++frames == 200) {  // keep the field from drifting into one shape
            state.PauseTiming();
            lay_balls();
            frames = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ActiveBallsFrame)->ArgName("sealed_sign")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
