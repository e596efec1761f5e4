// solo's entry: the shared front end run with solo's record.
#include "solo/solo.h"

int main() { return run_program(solo_program); }
