// What recording costs: the values of one frame and of one key press written and
// read back, and whole ten-minute solo matches at 10 fps played with and without
// a recording (the scripted console does not sleep, so only the work is timed).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include "journal/journal.h"
#include "scripted/scripted.h"
#include "tests/recordings/journal_run.h"

static std::string bench_path(const char* name) { return "/tmp/zt-bench-" + std::to_string(getpid()) + name; }

// One frame as solo takes it: the clock, a key test, the hard sign's two draws.
static void note_frame(long double& now) {
    now += 0.1L;
    note_clock(now);
    note_key_test(false);
    note_random(generator_real());
    note_random(generator_real());
}

static void BM_RecordFrame(benchmark::State& state) {
    std::string path = bench_path(".zrec");
    char why[journal_reason_capacity];
    if (!open_recording(path.c_str(), "solo", "1.01", nullptr, why)) return state.SkipWithError(why);
    record_settings(nullptr, 0);
    long double now = 43200;
    for (auto _ : state) note_frame(now);
    finish_journal("");
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    state.counters["bytes_per_frame"] = double(in.tellg()) / double(state.iterations());
    std::remove(path.c_str());
}
BENCHMARK(BM_RecordFrame);

// A key in a match: the test that finds it and its two codes.
static void BM_RecordKey(benchmark::State& state) {
    std::string path = bench_path(".zrec");
    char why[journal_reason_capacity];
    if (!open_recording(path.c_str(), "solo", "1.01", nullptr, why)) return state.SkipWithError(why);
    record_settings(nullptr, 0);
    for (auto _ : state) {
        note_key_test(true);
        note_key(key_extended);
        note_key(key_up);
    }
    finish_journal("");
    std::remove(path.c_str());
}
BENCHMARK(BM_RecordKey);

static void BM_ReplayFrame(benchmark::State& state) {
    constexpr int frames = 100000;
    std::string path = bench_path(".zrec");
    char why[journal_reason_capacity];
    if (!open_recording(path.c_str(), "solo", "1.01", nullptr, why)) return state.SkipWithError(why);
    record_settings(nullptr, 0);
    long double now = 43200;
    for (int i = 0; i < frames; ++i) note_frame(now);
    finish_journal("");
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    std::remove(path.c_str());
    int left = 0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            close_replay();
            if (!open_replay_text(text.data(), text.size(), "solo", "1.01", why)) state.SkipWithError(why);
            left = frames;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(replay_clock());
        benchmark::DoNotOptimize(replay_key_test());
        benchmark::DoNotOptimize(replay_random());
        benchmark::DoNotOptimize(replay_random());
        --left;
    }
    close_replay();
}
BENCHMARK(BM_ReplayFrame);

// The shipped settings with a time limit of ten minutes and no frag limit: 6000 frames, then the
// game over and quit. Argument 1 records the run.
static void BM_TenMinuteMatch(benchmark::State& state) {
    const char settings[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n10\r\n0\r\n10\r\n3\r\n1\r\n10\r\n0\r\n4\r\n";
    std::string path = bench_path(".zrec");
    RunFigures figures;
    for (auto _ : state) {
        script_reset();
        std::string error;
        script_keys_from("enter @30 up @90 left @200 down @400 right @601 enter @602 down enter", error);
        figures = record_run(*program_named("solo"), settings, state.range(0) ? path.c_str() : nullptr);
    }
    if (figures.end != "normal") state.SkipWithError(figures.end.c_str());
    state.counters["frames"] = figures.frames;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (state.range(0)) state.counters["recording_bytes"] = double(in.tellg());
    std::remove(path.c_str());
}
BENCHMARK(BM_TenMinuteMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
