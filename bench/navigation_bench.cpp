// Speed of the navigation aids: full floods (no hard sign in reach, areas that never meet)
// and a typical match arena with walls, bodies and a few hard signs.
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include "navigation/navigation.h"

namespace {

CellCode arena[arena_cells];  // the field the aids are shown

void put(int column, int row, CellCode code) { arena[cell_index(column, row)] = code; }

// The arena of a match start: two wall runs hanging from the top and bottom edges.
void walled_arena(int wall_length) {
    std::memset(arena, cell_empty, sizeof arena);
    for (int column = 35; column <= 44; ++column) {
        for (int r = 0; r < wall_length; ++r) {
            put(column, r, cell_wall);
            put(column, 48 - r, cell_wall);
        }
    }
}

// Walls of length 10, a few bodies crawled at random and five hard signs; the heads are
// the cells that ask for advice.
struct Typical {
    CellPos heads[6];
};

Typical typical_arena() {
    Typical t;
    walled_arena(10);
    std::mt19937 rng(7);
    const int lengths[6] = {40, 35, 12, 8, 6, 4};
    const CellPos starts[6] = {{10, 24}, {70, 24}, {30, 15}, {50, 30}, {20, 40}, {60, 12}};
    for (int b = 0; b < 6; ++b) {
        CellPos p = starts[b];
        t.heads[b] = p;
        put(p.column, p.row, cell_head);
        Direction d = Direction(rng() % 4);
        for (int k = 0; k < lengths[b]; ++k) {
            d = Direction((d + int(rng() % 3) + 3) % 4);
            CellPos q = p;
            if (d == dir_up) q.row = int16_t((q.row + 48) % 49);
            if (d == dir_right) q.column = int16_t((q.column + 1) % 80);
            if (d == dir_down) q.row = int16_t((q.row + 1) % 49);
            if (d == dir_left) q.column = int16_t((q.column + 79) % 80);
            if (arena[cell_index(q.column, q.row)] != cell_empty) continue;
            put(q.column, q.row, cell_body);
            p = q;
        }
    }
    const CellPos signs[5] = {{5, 5}, {25, 30}, {48, 20}, {66, 44}, {78, 2}};
    for (CellPos s : signs) put(s.column, s.row, cell_hard_sign);
    return t;
}

// No hard sign anywhere: answered before any flood.
void BM_RouteNoSignOnArena(benchmark::State& state) {
    walled_arena(10);
    put(10, 24, cell_head);
    for (auto _ : state) benchmark::DoNotOptimize(hard_sign_route(arena, 10, 24));
}
BENCHMARK(BM_RouteNoSignOnArena);

// The only hard sign is walled in where nothing reaches it: the flood covers every free cell
// before it knows.
void BM_RouteFullFloodSealedSign(benchmark::State& state) {
    walled_arena(10);
    put(10, 24, cell_head);
    put(40, 0, cell_hard_sign);  // inside the wall block, where the two runs touch the wrap
    for (auto _ : state) benchmark::DoNotOptimize(hard_sign_route(arena, 10, 24));
}
BENCHMARK(BM_RouteFullFloodSealedSign);

// The only hard sign is the cell farthest from the start: a full flood and a long walk back.
void BM_RouteFullFloodFarSign(benchmark::State& state) {
    walled_arena(10);
    put(10, 24, cell_head);
    put(50, 48, cell_hard_sign);
    for (auto _ : state) benchmark::DoNotOptimize(hard_sign_route(arena, 10, 24));
}
BENCHMARK(BM_RouteFullFloodFarSign);

void BM_RouteTypical(benchmark::State& state) {
    Typical t = typical_arena();
    int i = 0;
    for (auto _ : state) {
        CellPos h = t.heads[i];
        i = (i + 1) % 6;
        benchmark::DoNotOptimize(hard_sign_route(arena, h.column, h.row));
    }
}
BENCHMARK(BM_RouteTypical);

// A head in the one gap of a wall row, with a second wall row closing the band: the areas
// above and below never meet, so nearly the whole arena is flooded.
void BM_DeadEndFullFlood(benchmark::State& state) {
    walled_arena(0);
    for (int column = 0; column < arena_columns; ++column) {
        put(column, 24, cell_wall);
        put(column, 0, cell_wall);
    }
    put(10, 24, cell_head);
    for (auto _ : state) benchmark::DoNotOptimize(dead_end_advice(arena, 10, 24, dir_up));
}
BENCHMARK(BM_DeadEndFullFlood);

// The same head in a single wall row: the two areas meet only around the wrap.
void BM_DeadEndLongWall(benchmark::State& state) {
    walled_arena(0);
    for (int column = 0; column < arena_columns; ++column) put(column, 24, cell_wall);
    put(10, 24, cell_head);
    for (auto _ : state) benchmark::DoNotOptimize(dead_end_advice(arena, 10, 24, dir_up));
}
BENCHMARK(BM_DeadEndLongWall);

void BM_DeadEndTypical(benchmark::State& state) {
    Typical t = typical_arena();
    int i = 0;
    for (auto _ : state) {
        CellPos h = t.heads[i];
        i = (i + 1) % 6;
        benchmark::DoNotOptimize(dead_end_advice(arena, h.column, h.row, Direction(i % 4)));
    }
}
BENCHMARK(BM_DeadEndTypical);

}  // namespace
