// The computer's thinking time per frame in whole matches played with the
// shipped settings file: its worst frame must stay within a tenth of a frame.
#include <benchmark/benchmark.h>
#include <chrono>
#include "console/scripted.h"
#include "engine/engine.h"
#include "opponent/opponent.h"
#include "frontend/settings.h"

static int frames_left;
static double worst_seconds, total_seconds;
static int searches;

static Direction timed_computer() {
    const auto start = std::chrono::steady_clock::now();
    const Direction d = computer_controller();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > worst_seconds) worst_seconds = seconds;
    total_seconds += seconds;
    ++searches;
    return d;
}

// A wandering human: mostly straight on, now and then a turn.
static Direction wandering_human() {
    if (--frames_left <= 0) end_flag = true;
    if (random_real() < 0.15) return static_cast<Direction>((worm_2.direction + 1 + 2 * (random_real() < 0.5)) % 4);
    return worm_2.direction;
}

static void BM_DefaultSettingsMatch(benchmark::State& state) {
    static bool ready;
    if (!ready) {
        allocate_balls();
        read_settings(ZT_DATA_DIR "/gamma.zt1", solo_settings_lines);
        settings.frag_limit = 0;  // nobody here to press Enter
        ready = true;
    }
    worst_seconds = total_seconds = 0;
    searches = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        script_reset();
        seed_random(seed++);
        frames_left = 1000;
        run_match(timed_computer, wandering_human);
    }
    state.counters["tree_depth"] = settings.tree_depth;
    state.counters["balls"] = settings.balls_amount;
    state.counters["worst_frame_ms"] = worst_seconds * 1e3;
    state.counters["mean_frame_ms"] = total_seconds * 1e3 / (searches ? searches : 1);
    state.counters["budget_ms"] = settings.speed > 0 ? 100.0 / settings.speed : 0;
}
BENCHMARK(BM_DefaultSettingsMatch)->Iterations(50)->Unit(benchmark::kMillisecond);
