// The computer opponent of solo: a private snapshot of the match and the
// depth-limited minimax search over it that steers worm 1 once per frame.
#pragma once
#include <cstdint>
#include "engine/engine.h"

constexpr int body_pool_size = 2 + ball_capacity;  // worm 1, worm 2, the balls

struct SearchSnapshot {
    CellCode search_arena[arena_cells];  // same layout as the match arena
    Body* body_pool[body_pool_size];     // bodies as taken, shifted by the depth: head at index depth
    int16_t body_count;                  // balls in play + 2
    int16_t depth;                       // frames the snapshot was shifted for
    // The pool as the search plays it, in flat arrays: each segment as its
    // arena cell index (same shift), and each body's length and direction.
    uint16_t cells[body_pool_size][body_segments];
    int16_t lengths[body_pool_size];
    Direction directions[body_pool_size];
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
