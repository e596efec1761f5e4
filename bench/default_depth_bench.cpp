// The computer's thinking time per frame in whole matches played with the
// shipped settings file: its worst frame must stay within a tenth of a frame.
// Run by CTest in the Release build, it fails when the worst frame's processor
// time is over that budget.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include "scripted/scripted.h"
#include "engine/engine.h"
#include "opponent/opponent.h"
#include "frontend/settings.h"

static int frames_left;
static double worst_seconds, total_seconds, worst_processor_seconds;
static int searches;

// The thread's own processor time: what the search costs, whatever else the
// machine is running meanwhile.
static double processor_seconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

static Direction timed_computer() {
    const double first_processor = processor_seconds();
    const auto start = std::chrono::steady_clock::now();
    const Direction d = computer_controller();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = processor_seconds() - first_processor;
    if (seconds > worst_seconds) worst_seconds = seconds;
    if (processor > worst_processor_seconds) worst_processor_seconds = processor;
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

static double budget_seconds() { return settings.speed > 0 ? 0.1 / settings.speed : 0; }

static void BM_DefaultSettingsMatch(benchmark::State& state) {
    static bool ready;
    if (!ready) {
        allocate_balls();
        read_settings(ZT_DATA_DIR "/gamma.zt1", solo_settings_lines);
        settings.frag_limit = 0;  // nobody here to press Enter
        ready = true;
    }
    worst_seconds = total_seconds = worst_processor_seconds = 0;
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
    state.counters["worst_frame_cpu_ms"] = worst_processor_seconds * 1e3;
    state.counters["mean_frame_ms"] = total_seconds * 1e3 / (searches ? searches : 1);
    state.counters["budget_ms"] = budget_seconds() * 1e3;
}
BENCHMARK(BM_DefaultSettingsMatch)->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (searches == 0) return 0;  // filtered out
    const double budget = budget_seconds();
    if (budget > 0 && worst_processor_seconds > budget) {
        std::fprintf(stderr,
                     "the computer's worst frame took %.3f ms of processor time, over the budget of %.3f ms "
                     "(a tenth of a frame at %d fps, tree depth %d, %d balls, %d searches)\n",
                     worst_processor_seconds * 1e3, budget * 1e3, settings.speed, settings.tree_depth,
                     settings.balls_amount, searches);
        return 1;
    }
    std::printf("worst frame %.3f ms of processor time (%.3f ms on the clock), budget %.3f ms\n",
                worst_processor_seconds * 1e3, worst_seconds * 1e3, budget * 1e3);
    return 0;
}
