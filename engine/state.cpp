// Every program-wide instance of the game, in one place.
#include "engine/engine.h"

CellCode arena[arena_cells];
Body worm_1, worm_2;
Body* balls[ball_capacity];
int32_t score_1, score_2;
int16_t hard_sign_count;
bool end_flag;
Settings settings;
