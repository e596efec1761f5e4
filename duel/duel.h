// duel: two players on one keyboard, worm 1 on the letters and worm 2 on the
// arrows; its record is all that sets it apart from solo.
#pragma once
#include "frontend/frontend.h"

extern const Program duel_program;
