// Every program-wide instance of the computer opponent, in one place.
#include "opponent/opponent.h"

SearchSnapshot search_snapshot;
Direction chosen_direction;
uint64_t minimax_calls;
SearchListener search_listener;

OpponentKind opponent_kind;
int32_t strong_think_ms;
ThinkClock think_clock = clock_seconds;
StrongEntry strong_table[strong_table_size];
uint16_t strong_generation;
StrongReport strong_report;
uint64_t strong_calls;
bool strong_moves_second;
