// duel's entry: the shared front end run with duel's record.
#include "duel/duel.h"

int main() { return run_program(duel_program); }
