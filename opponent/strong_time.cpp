// The strong computer's time: when to look at the clock and the listener,
// when to stop, whether another iteration can end in time, and how much of
// the next frame's share a search that overran leaves.
#include "opponent/strong.h"
#include "journal/journal.h"

namespace {

StrongRun& run = strong_run;

// The first stop counts: the lines under way still enter a node or two on
// their way out, and may look again.
void stop_at_node() {
    if (run.stopped) return;
    run.stopped = true;
    run.stop_node = strong_calls - run.first_node;
}

}  // namespace

void start_clock(long double think_seconds) {
    const long double start = think_clock();
    run.start = start;
    run.first_node = strong_calls;
    run.next_listen = strong_calls + strong_listen_nodes;
    run.next_check = strong_calls + strong_check_interval;
    run.stop_node = 0;
    run.stopped = run.given_up = false;
    // A margin for the look that comes late and for the way out of the search;
    // and what the last search took beyond its share is taken off this one.
    // A replay of a recording that keeps every clock reading decides as the
    // run did, which knew no overrun.
    const bool as_recorded = replaying();
    const long double kept = think_seconds * (1 - strong_margin_share);
    long double share = kept - (as_recorded ? 0 : strong_overrun);
    if (!as_recorded && strong_frame_began > 0 && strong_frame_began + kept - start < share)
        share = strong_frame_began + kept - start;
    if (share < think_seconds * strong_least_share) share = think_seconds * strong_least_share;
    run.deadline = start + share;
    strong_overrun = 0;
    if (run.node_budget > 0) run.next_check = strong_calls + run.node_budget;
}

// Every so many nodes: the clock against the deadline, and now and then the
// program's listener. The next look comes after half the nodes that the pace
// so far leaves until the deadline, so that the search stops close to it. A
// search on a node budget stops at its node and looks at nothing else.
__attribute__((noinline, cold)) void check_clock() {
    if (run.node_budget > 0) {
        if (strong_calls - run.first_node >= run.node_budget) {
            stop_at_node();
            run.given_up = run.budget_gives_up;
        }
        return;
    }
    if (strong_calls >= run.next_listen) {
        run.next_listen = strong_calls + strong_listen_nodes;
        if (search_listener && search_listener()) {
            stop_at_node();
            run.given_up = true;
            return;
        }
    }
    const long double now = think_clock();
    if (now >= run.deadline) {
        stop_at_node();
        return;
    }
    uint64_t interval = strong_check_interval;
    const long double spent = now - run.start;
    const uint64_t done = strong_calls - run.first_node;
    if (spent > 0 && done > 0) {
        const long double left = (run.deadline - now) * static_cast<long double>(done) / spent / 2;
        if (left < static_cast<long double>(interval))
            interval = left < strong_check_least ? strong_check_least : static_cast<uint64_t>(left);
    }
    run.next_check = strong_calls + interval;
    if (run.next_check > run.next_listen) run.next_check = run.next_listen;
}

bool next_iteration_fits(uint64_t first_nodes, uint64_t nodes, uint64_t last_nodes) {
    if (run.node_budget > 0) return true;  // the budget alone says where it ends
    long double growth = last_nodes > 0 ? static_cast<long double>(nodes) / last_nodes : 4;
    if (growth < 1.5L) growth = 1.5L;
    if (growth > 16) growth = 16;
    const long double now = think_clock();
    const long double spent = now - run.start;
    const long double pace = spent > 0 ? static_cast<long double>(strong_calls - run.first_node) / spent : 0;
    return pace > 0 && first_nodes * growth <= (run.deadline - now) * pace;
}

void stop_clock(long double think_seconds) {
    if (run.given_up) return;  // the match is over: no reading, as ever
    strong_report.seconds = think_clock() - run.start;
    if (run.node_budget > 0) return;
    const long double over = strong_report.seconds - think_seconds;
    if (over > 0) strong_overrun = over;
}
