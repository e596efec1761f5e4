// The engine's program-wide state, in one place; the front end keeps its own
// (clock, key queues, menu) beside its lifecycle.
#include "engine/engine.h"

CellCode arena[arena_cells];  // column by column; authoritative over the page
Body worm_1, worm_2;          // placed afresh by every match
Body* balls[ball_capacity];   // set once by allocate_balls, never freed
int32_t score_1, score_2;     // zeroed by every match, kept after it until the next
int16_t hard_sign_count;      // zeroed by every match; placing stops at hard_sign_amount
bool end_flag;                // set to end a match (F10, limits) or, in the menu, the program
Settings settings;            // read at start-up, edited by the menu, written at the end
void (*announce_game_over)(bool);  // set by the front end at its start; null under the engine's tests
