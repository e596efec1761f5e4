// A passive ball's coin under alpha-beta: whatever window it is given and
// however its two outcomes fail outside the windows they are searched in, the
// mean it returns is exact inside (alpha, beta) and a true bound outside it.
#include <gtest/gtest.h>
#include "opponent/coin.h"

namespace {

enum Failing { fail_hard, fail_soft, fail_loose };

// An outcome's search as alpha-beta does it: its value inside the window,
// else a bound no better than the window's edge.
int32_t outcome(int32_t value, int32_t alpha, int32_t beta, Failing failing) {
    if (value > alpha && value < beta) return value;
    const int32_t edge = value <= alpha ? alpha : beta;
    switch (failing) {
        case fail_hard: return edge;
        case fail_soft: return value;
        case fail_loose: return value + (edge - value) / 2;
    }
    return edge;
}

TEST(Coin, MeanIsExactInsideTheWindowAndABoundOutside) {
    for (Failing failing : {fail_hard, fail_soft, fail_loose})
        for (int32_t left = -9; left <= 9; left++)
            for (int32_t right = -9; right <= 9; right++)
                for (int32_t alpha = -10; alpha <= 9; alpha++)
                    for (int32_t beta = alpha + 1; beta <= 10; beta++) {
                        bool stopped = false;
                        int searches = 0;
                        auto search = [&](int which, int32_t low, int32_t high) {
                            searches++;
                            return outcome(which == 0 ? left : right, low, high, failing);
                        };
                        const int32_t got = coin_mean(search, stopped, alpha, beta);
                        const int32_t mean = (left + right) / 2;
                        SCOPED_TRACE(testing::Message() << "outcomes " << left << ", " << right << " window ("
                                                        << alpha << ", " << beta << ") failing " << failing);
                        if (mean <= alpha) {
                            EXPECT_LE(got, alpha);
                        } else if (mean >= beta) {
                            EXPECT_GE(got, beta);
                        } else {
                            EXPECT_EQ(got, mean);
                        }
                        EXPECT_LE(searches, 4);
                    }
}

TEST(Coin, StopsWhenTheSearchIsStopped) {
    bool stopped = false;
    int searches = 0;
    auto search = [&](int, int32_t, int32_t) {
        searches++;
        stopped = true;
        return 5;
    };
    EXPECT_EQ(coin_mean(search, stopped, 0, 10), 0);
    EXPECT_EQ(searches, 1);
}

}  // namespace
