// The mean of two equally likely outcomes (a passive ball's turn left or
// right) under an alpha-beta window. Each outcome is searched in the window
// the other's value leaves it, so that the mean is exact inside (alpha, beta)
// and a true bound outside it: two bounds of opposite sides averaged would
// pass for an exact value. search(which, alpha, beta) searches outcome 0 or 1.
#pragma once
#include <cstdint>

constexpr int32_t coin_infinite = 1 << 28;

inline int32_t coin_window_edge(int32_t bound, int32_t other) {
    const int64_t edge = 2 * static_cast<int64_t>(bound) - other;
    if (edge < -coin_infinite) return -coin_infinite;
    if (edge > coin_infinite) return coin_infinite;
    return static_cast<int32_t>(edge);
}

// A pair that settles nothing, one outcome above and the other below, is
// searched again: the second outcome in full, then the first in the window
// the second leaves. The search is stopped when stopped turns true.
template <typename Search>
int32_t coin_mean(Search&& search, const bool& stopped, int32_t alpha, int32_t beta) {
    int32_t one = search(0, alpha, beta);
    if (stopped) return 0;
    const int32_t low = coin_window_edge(alpha, one), high = coin_window_edge(beta, one);
    int32_t other = search(1, low, high);
    if (stopped) return 0;
    const bool one_exact = one > alpha && one < beta;
    const bool other_exact = other > low && other < high;
    const bool both_below = one <= alpha && other <= low, both_above = one >= beta && other >= high;
    if (one_exact || both_below || both_above) return (one + other) / 2;
    if (!other_exact) {
        other = search(1, -coin_infinite, coin_infinite);
        if (stopped) return 0;
    }
    one = search(0, coin_window_edge(alpha, other), coin_window_edge(beta, other));
    return (one + other) / 2;
}
