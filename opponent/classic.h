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
