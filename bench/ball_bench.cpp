// One frame's worth of ball moves: 32 active balls on a field without hard
// signs, so that every ball with a choice floods the whole field.
#include <benchmark/benchmark.h>
#include "console/scripted.h"
#include "engine/engine.h"

static void lay_balls() {
    script_reset();
    set_mode(mode_match);
    settings = Settings{};
    settings.active_ball = true;
    settings.ball_color = 15 * 256;
    reset_arena(10);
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
    allocate_balls();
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
BENCHMARK(BM_ActiveBallsFrame)->Unit(benchmark::kMicrosecond);
