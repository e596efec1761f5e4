// The strong computer's parts one at a time: its judgement of a position at
// the horizon, and its time, on small fixtures and on a clock that counts a
// microsecond a node.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include "bench/bench_positions.h"
#include "opponent/strong.h"
#include "tests/opponent/field.h"

namespace {

using bench_positions::Position;


// The position as the search would judge it at its horizon, were the horizon now.
int32_t judge(bool active) {
    const Body* worms[2] = {&test_field.worms[0], &test_field.worms[1]};
    take_snapshot(test_field.arena, worms, test_field.ball_table, test_field.ball_count, strong_shift);
    strong_run.active_balls = active;
    strong_run.leaf = strong_shift;
    prepare_evaluation();
    return evaluate();
}

class StrongParts : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings;
        clear_field();
    }
    void TearDown() override { settings = saved; }
    Settings saved;
};

// A worm with no free cell beside its head is the worse for it, whichever it is.
TEST_F(StrongParts, AShutInWormCountsAgainstItsSide) {
    for (int worm : {0, 1}) {
        clear_field();
        place(test_field.worms[worm], {{60, 25}, {61, 25}}, dir_left);
        place(test_field.worms[1 - worm], {{10, 10}, {10, 11}}, dir_up);
        const int32_t free = judge(false);
        for (CellPos wall : {CellPos{59, 25}, CellPos{60, 24}, CellPos{60, 26}}) cell(wall.column, wall.row) = cell_wall;
        const int32_t shut_in = judge(false);
        if (worm == 0) EXPECT_LT(shut_in, free - 50) << "worm 1 shut in";
        else EXPECT_GT(shut_in, free + 50) << "worm 2 shut in";
    }
}

// An active ball whose way to its hard sign crosses the goal line counts for
// the side it crosses to: right for worm 1, left for worm 2, against the same
// ball with no sign to go for.
TEST_F(StrongParts, AnActiveBallCountsForTheSideItsSignLiesOn) {
    struct Case {
        CellPos ball, sign;
        bool for_worm_1;
    } cases[] = {{{36, 25}, {45, 25}, true}, {{43, 25}, {34, 25}, false}};
    for (const Case& c : cases) {
        clear_field();
        const int16_t x = c.ball.column, beside = static_cast<int16_t>(x + 2);
        place(test_field.worms[0], {{x, 30}, {x, 31}}, dir_up);
        place(test_field.worms[1], {{beside, 30}, {beside, 31}}, dir_up);
        place(add_ball(), {c.ball, {x, 24}}, dir_up);
        const int32_t no_sign = judge(true);
        cell(c.sign.column, c.sign.row) = cell_hard_sign;
        const int32_t heading = judge(true);
        if (c.for_worm_1) EXPECT_GT(heading, no_sign + 100) << "heading right";
        else EXPECT_LT(heading, no_sign - 100) << "heading left";
    }
}

// ---- Time ----------------------------------------------------------------

long double counted() { return static_cast<long double>(strong_calls) * 1e-6L; }

struct Thought {
    uint64_t nodes, stop_node;
    int depth;
};

Thought think_on_counted_clock(const Position& p, long double seconds) {
    ThinkClock before = think_clock;
    think_clock = counted;
    const Body* worms[2] = {&p.worms[0], &p.worms[1]};
    strong_direction(p.arena, worms, p.ball_table, p.ball_count, seconds);
    think_clock = before;
    return Thought{strong_report.nodes, strong_run.stop_node, strong_report.depth};
}

// A search stopped by its clock stops past its deadline, which keeps a margin
// of its time, by no more than the fewest nodes between two looks: the looks
// come closer as the deadline nears.
TEST_F(StrongParts, AStopComesJustPastTheDeadlineWhichKeepsAMargin) {
    bench_positions::build_positions();
    int stopped = 0;
    for (const Position* p : {&bench_positions::mid_c, &bench_positions::early_32, &bench_positions::early_4})
        for (int ms = 4; ms <= 40; ms += 3) {
            const Thought t = think_on_counted_clock(*p, ms / 1000.0L);
            if (t.stop_node == 0) continue;  // ended by itself, an iteration short of the time
            ++stopped;
            const uint64_t deadline = static_cast<uint64_t>(ms * 1000 * (1 - strong_margin_share) + 0.5);
            EXPECT_GE(t.stop_node, deadline) << ms << " ms";
            EXPECT_LE(t.stop_node, deadline + strong_check_least) << ms << " ms";
        }
    EXPECT_GE(stopped, 5);
}

// A frame that began late, the machine having held the program off, leaves
// its search the less: the search ends within its share of the frame as
// scheduled, and the frames catch up.
TEST_F(StrongParts, AFrameBegunLateLeavesItsSearchTheLess) {
    bench_positions::build_positions();
    for (const Position* p : {&bench_positions::early_32, &bench_positions::mid_c})
        for (int late_ms : {0, 3, 6, 9}) {
            strong_frame_began = counted() - late_ms / 1000.0L;
            const Thought t = think_on_counted_clock(*p, 0.02L);
            strong_frame_began = 0;
            const uint64_t deadline = static_cast<uint64_t>(20000 * (1 - strong_margin_share) + 0.5) - 1000 * late_ms;
            const uint64_t used = t.stop_node ? t.stop_node : t.nodes;
            EXPECT_LE(used, deadline + strong_check_least) << late_ms << " ms late";
            if (t.stop_node) {
                EXPECT_GE(t.stop_node, deadline) << late_ms << " ms late";
            }
        }
}

// Once an iteration ends with too little time left for the next one's first
// move, the next is not begun: the search ends where that iteration did.
TEST_F(StrongParts, NoIterationBegunThatCannotEndInTime) {
    bench_positions::build_positions();
    const Position& p = bench_positions::mid_c;
    for (int depth = 5; depth <= 7; depth++) {
        const uint64_t to_depth = bench_positions::strong_search(p, depth, false);
        const uint64_t to_next = bench_positions::strong_search(p, depth + 1, false);
        const long double deadline_nodes = to_depth + (to_next - to_depth) / 20.0L;
        const Thought t = think_on_counted_clock(p, deadline_nodes * 1e-6L / (1 - strong_margin_share));
        EXPECT_EQ(t.depth, depth);
        EXPECT_EQ(t.stop_node, 0u) << "depth " << depth + 1 << " begun";
        EXPECT_EQ(t.nodes, to_depth);
    }
}

// Worm 1 rides up five rows ahead of a ball going nowhere in the next
// column, three frames from standing in its way; turned at a toss there, it
// goes worm 1's way the surer. Level 9 judges the ride hardly better than
// the toss given, and the search finds the toss; when the frames to such a
// ball counted as much as to a threat, the ride was far the better (the
// frames to the next ball are more), and it rode beside the ball all match.
TEST_F(StrongParts, Level9GainsNothingByRidingBesideABallGoingNowhere) {
    auto others = [] {
        bench_positions::clear_field(test_field);  // the walls of a match
        place(test_field.worms[1], {{10, 29}, {10, 30}}, dir_up);
        place(test_field.ball_bodies[1], {{79, 14}}, dir_up);
        place(test_field.ball_bodies[2], {{70, 23}}, dir_up);
        test_field.ball_count = 3;
    };
    auto ride = [&] {
        others();
        place(test_field.worms[0], {{12, 21}, {12, 22}}, dir_up);
        place(test_field.ball_bodies[0], {{11, 26}}, dir_up);
        return judge(false);
    };
    auto tossed = [&](int16_t column, Direction way) {
        others();
        place(test_field.worms[0], {{11, 24}, {12, 24}}, dir_left);
        place(test_field.ball_bodies[0], {{column, 25}}, way);
        return judge(false);
    };
    auto ride_over_toss = [&] { return ride() - (tossed(12, dir_right) + tossed(10, dir_left)) / 2; };
    const StrongJudgement level_9 = strong_judgement;
    EXPECT_LT(ride_over_toss(), 3) << "less than a frame nearer a threat";
    strong_judgement.calm_weight = 3;
    EXPECT_GT(ride_over_toss(), 30) << "the fixture no longer shows the ride";
    strong_judgement = level_9;
}

}  // namespace
