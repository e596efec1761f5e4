// solo: one player on the arrow keys against the computer's search; its record
// is all that sets it apart from duel.
#pragma once
#include "frontend/frontend.h"

extern const Program solo_program;
