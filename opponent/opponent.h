// The computer opponent of solo: a private snapshot of the match and the
// depth-limited minimax search over it that steers worm 1 once per frame.
#pragma once
#include <cstdint>
#include "engine/engine.h"

constexpr int body_pool_size = 2 + ball_capacity;  // worm 1, worm 2, the balls

struct SearchSnapshot {
    CellCode search_arena[arena_cells];  // same layout as the match arena
    Body* body_pool[body_pool_size];     // bodies shifted by the depth: head at index depth
    int16_t body_count;                  // balls in play + 2
    int16_t depth;                       // frames the snapshot was shifted for
    // Cell index of each body's segments 0..depth, kept beside the pool so that
    // the search finds a head without converting its position.
    uint16_t head_cells[body_pool_size][max_tree_depth + 1];
};

// Program-wide state of the opponent, defined once in opponent/state.cpp.
extern SearchSnapshot search_snapshot;
extern Direction chosen_direction;  // up at start, kept across frames and matches
extern uint64_t minimax_calls;      // every minimax node ever entered

void init_body_pool();  // once at start-up, before the ball bodies
void take_snapshot(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                   int16_t ball_count, int16_t depth);

Direction computer_controller();
Direction choose_direction(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                           int16_t ball_count, int16_t depth);

// The search proper; all of it works on search_snapshot.
int16_t minimax(int16_t frames_left, int16_t body_index, int16_t bound);
int16_t play_move(int16_t x, int16_t y, int16_t frames_left, int16_t body_index,
                  Direction direction, int16_t bound);
Probe search_probe(Direction direction, int16_t x, int16_t y);
bool ball_within_reach(int16_t x, int16_t y, int16_t frames_left);
int16_t ball_term(Direction direction, int16_t length);
