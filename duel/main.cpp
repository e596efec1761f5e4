// duel's entry: the shared front end run with duel's record.
#include "duel/duel.h"

int main(int argc, char** argv) { return run_program(duel_program, argc, argv); }
