// The opponent bench's signature as a test: its fixed positions searched as
// the bench searches them must give exactly the bench's node count, so that
// a change to the search that changes its tree cannot pass unnoticed.
#include <gtest/gtest.h>
#include "bench/bench_positions.h"

TEST(BenchSignature, NodeCountOfTheBenchPositionsIsExact) {
    const Direction before = chosen_direction;
    EXPECT_EQ(bench_positions::signature(), 6647114u);
    chosen_direction = before;  // the choice is program-wide; other tests start from theirs
}
