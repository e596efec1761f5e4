// solo's entry: the shared front end run with solo's record.
#include "solo/solo.h"

int main(int argc, char** argv) { return run_program(solo_program, argc, argv); }
