// The classic search's parts, which all work on search_snapshot: search.cpp
// and its tests only. Only choose_direction gives a search up, so these are for
// a search that nobody listens to.
#pragma once
#include "opponent/opponent.h"

int16_t minimax(int16_t frames_left, int16_t body_index, int16_t bound);
int16_t play_move(int16_t x, int16_t y, int16_t frames_left, int16_t body_index,
                  Direction direction, int16_t bound);
Probe search_probe(Direction direction, int16_t x, int16_t y);
bool ball_within_reach(int16_t x, int16_t y, int16_t frames_left);
int16_t ball_term(Direction direction, int16_t length);

// Whether each worm was out of reach one frame up the current line. Worm and
// balls move at most one cell a frame and the reach shrinks by two, so a worm
// out of reach stays out of reach down the line and needs no second look.
// Cleared at every entry from outside, where there is no line above.
extern bool far_above[2][max_tree_depth + 2];
// The listener is called when minimax_calls reaches listen_due; a search that
// nobody listens to never reaches it.
constexpr uint64_t never = ~uint64_t{0};
extern uint64_t listen_due;
