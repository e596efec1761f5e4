// The bench's signatures as tests: the fixed positions searched as the bench
// searches them must give exactly the bench's node counts, so that a change to
// a search that changes its tree cannot pass unnoticed.
#include <gtest/gtest.h>
#include "bench/bench_positions.h"

TEST(BenchSignature, NodeCountOfTheBenchPositionsIsExact) {
    const Direction before = chosen_direction;
    EXPECT_EQ(bench_positions::signature(), 6647114u);
    chosen_direction = before;  // the choice is program-wide; other tests start from theirs
}

// The strong search's: each position searched to a fixed depth, passive and
// active balls; the table, the move order and the judgement all move it.
TEST(BenchSignature, NodeCountOfTheStrongSearchIsExact) {
    EXPECT_EQ(bench_positions::strong_signature(), 13501254u);
}
