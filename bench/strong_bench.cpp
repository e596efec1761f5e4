// The two computers side by side at 1, 3, 8 and 32 balls in mid-match
// positions: nodes a second, and the depth each reaches within 60 ms (the
// strong one by its own clock, the classic one as the deepest search that
// ends within that time).
#include <benchmark/benchmark.h>
#include <chrono>
#include "bench/bench_positions.h"

namespace {

using namespace bench_positions;

constexpr long double think_seconds = 0.060L;

long double machine_clock() {
    return std::chrono::duration<long double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Position& position_with(int balls) {
    static Position positions[4];
    static bool built[4];
    int slot = balls == 1 ? 0 : balls == 3 ? 1 : balls == 8 ? 2 : 3;
    if (!built[slot]) mid_match_with_choice(positions[slot], balls);
    built[slot] = true;
    return positions[slot];
}

void BM_StrongIn60ms(benchmark::State& state) {
    const Position& p = position_with(static_cast<int>(state.range(0)));
    const Body* worms[2] = {&p.worms[0], &p.worms[1]};
    think_clock = machine_clock;
    uint64_t nodes = 0;
    int depth_sum = 0, searches = 0;
    for (auto _ : state) {
        strong_direction(p.arena, worms, p.ball_table, p.ball_count, think_seconds);
        nodes += strong_report.nodes;
        depth_sum += strong_report.depth;
        searches++;
    }
    think_clock = clock_seconds;
    state.counters["depth"] = static_cast<double>(depth_sum) / searches;
    state.counters["nodes_per_second"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StrongIn60ms)->Arg(1)->Arg(3)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(10);

// The classic search deepened one frame at a time until a search takes more
// than 60 ms: the last depth within it, and the nodes a second at that depth.
void BM_ClassicIn60ms(benchmark::State& state) {
    const Position& p = position_with(static_cast<int>(state.range(0)));
    int reached = 0;
    double rate = 0;
    for (auto _ : state) {
        reached = 0;
        for (int depth = 1; depth <= max_tree_depth; depth++) {
            auto first = std::chrono::steady_clock::now();
            uint64_t nodes = search(p, depth);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
            if (seconds > static_cast<double>(think_seconds)) break;
            reached = depth;
            if (seconds > 0) rate = static_cast<double>(nodes) / seconds;
        }
    }
    state.counters["depth"] = reached;
    state.counters["nodes_per_second"] = rate;
}
BENCHMARK(BM_ClassicIn60ms)->Arg(1)->Arg(3)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
