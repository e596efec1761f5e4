// Speed of the computer opponent's search, in the manner of a chess engine's
// bench: fixed positions and depths (bench/bench_positions.h), the total node
// count as a signature.
#include <benchmark/benchmark.h>
#include <cstdio>
#include "bench/bench_positions.h"

namespace {

using namespace bench_positions;

void BM_Bench(benchmark::State& state) {
    const uint64_t nodes_of_one = signature();
    static bool printed = false;
    if (!printed) std::printf("bench signature: %llu nodes\n", static_cast<unsigned long long>(nodes_of_one));
    printed = true;
    uint64_t nodes = 0;
    for (auto _ : state) {
        for (const BenchCase& c : bench_cases) nodes += search(*c.position, c.depth);
    }
    state.counters["signature"] = static_cast<double>(nodes_of_one);
    state.counters["nodes_per_second"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Bench)->Unit(benchmark::kMillisecond);

// Each position of the bench on its own, to see where the time goes.
void BM_BenchCase(benchmark::State& state) {
    build_positions();
    const BenchCase& c = bench_cases[state.range(0)];
    uint64_t nodes = 0, total = 0;
    for (auto _ : state) total += nodes = search(*c.position, c.depth);
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["nodes_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BenchCase)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One frame's choice of the computer at an early-match position: balls, depth.
void BM_EarlyMatch(benchmark::State& state) {
    build_positions();
    const Position& p = state.range(0) == 32 ? early_32 : early_4;
    int depth = static_cast<int>(state.range(1));
    uint64_t nodes = 0;
    for (auto _ : state) nodes = search(p, depth);
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_EarlyMatch)
    ->ArgsProduct({{4, 32}, benchmark::CreateDenseRange(1, 10, 1)})
    ->Unit(benchmark::kMillisecond);

// The same later on, with 4 balls among the worms (mid-match position a).
void BM_MidMatch4(benchmark::State& state) {
    build_positions();
    int depth = static_cast<int>(state.range(0));
    uint64_t nodes = 0;
    for (auto _ : state) nodes = search(mid_a, depth);
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_MidMatch4)->DenseRange(1, 12, 1)->Unit(benchmark::kMillisecond);

}  // namespace
