// Every program-wide instance of the computer opponent, in one place.
#include "opponent/opponent.h"

SearchSnapshot search_snapshot;
Direction chosen_direction;
uint64_t minimax_calls;
SearchListener search_listener;
