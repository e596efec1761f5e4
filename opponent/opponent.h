// The computer opponent of solo: a private snapshot of the match and the
// depth-limited minimax search over it that steers worm 1 once per frame.
#pragma once
#include <cstdint>
#include "engine/engine.h"

constexpr int body_pool_size = 2 + ball_capacity;  // worm 1, worm 2, the balls

// The snapshot holds the body pool in one form: the pool has no Body records
// (no body_pool of its own, and so no init_body_pool to reserve it at start-up);
// pool entry b is row b of cells, lengths and directions. cells holds a body's
// segments as arena cell indexes, shifted by the depth (head at index depth).
// The search reads and writes nothing else; the colour is never copied.
struct SearchSnapshot {
    CellCode search_arena[arena_cells];  // same layout as the match arena
    CellIndex cells[body_pool_size][body_segments];
    int16_t lengths[body_pool_size];
    Direction directions[body_pool_size];
    int16_t body_count;  // balls in play + 2
    int16_t depth;       // frames the snapshot was shifted for
};

// Called now and then during a search (every listen_interval nodes or so), so
// that the program can show the field and take in keys while the computer
// thinks. A true answer gives the search up: choose_direction then answers
// frame_given_up and the frame is not played.
typedef bool (*SearchListener)();
constexpr uint64_t listen_interval = 1 << 18;  // about a millisecond of search

// Program-wide state of the opponent, defined once in opponent/state.cpp.
extern SearchSnapshot search_snapshot;  // static storage: nothing to reserve at start-up
extern Direction chosen_direction;      // up at start, kept across frames and matches
extern uint64_t minimax_calls;          // every minimax node ever entered
extern SearchListener search_listener;  // null: nobody listens

void take_snapshot(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                   int16_t ball_count, int16_t depth);

Direction computer_controller();
Direction choose_direction(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                           int16_t ball_count, int16_t depth);

// The search proper; all of it works on search_snapshot. Only choose_direction
// gives a search up, so these are for a search that nobody listens to.
int16_t minimax(int16_t frames_left, int16_t body_index, int16_t bound);
int16_t play_move(int16_t x, int16_t y, int16_t frames_left, int16_t body_index,
                  Direction direction, int16_t bound);
Probe search_probe(Direction direction, int16_t x, int16_t y);
bool ball_within_reach(int16_t x, int16_t y, int16_t frames_left);
int16_t ball_term(Direction direction, int16_t length);
