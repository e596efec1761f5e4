// The strong computer's handicaps on small fixtures: a field seen late, a
// turn limit, a depth cap, and judgement noise the same from the same seed.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include "bench/bench_positions.h"
#include "console/console.h"
#include "opponent/opponent.h"

namespace {

using bench_positions::Position;

long double counted() { return static_cast<long double>(strong_calls) * 1e-6L; }

class Level : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings;
        settings.active_ball = false;
        before = think_clock;
        think_clock = counted;
        std::memset(p.arena, cell_empty, sizeof p.arena);
        for (int j = 0; j < ball_capacity; j++) p.ball_table[j] = &p.ball_bodies[j];
        p.ball_count = 0;
        forget_seen(memory);
    }
    void TearDown() override {
        settings = saved;
        think_clock = before;
    }
    CellCode& cell(int x, int y) { return p.arena[cell_index(x, y)]; }
    void place(Body& body, std::initializer_list<CellPos> segments, Direction direction) {
        body.length = static_cast<int16_t>(segments.size() - 1);
        body.direction = direction;
        int k = 0;
        for (CellPos s : segments) {
            body.segments[k++] = s;
            cell(s.column, s.row) = k == 1 ? cell_head : cell_body;
        }
    }
    // Worm 1 at (20, 20) heading up, walled in but for the ways given.
    void worm_with_ways(std::initializer_list<Direction> open) {
        std::memset(p.arena, cell_empty, sizeof p.arena);
        place(p.worms[0], {{20, 20}, {20, 21}}, dir_up);
        place(p.worms[1], {{60, 10}, {60, 11}}, dir_up);
        const CellPos around[4] = {{20, 19}, {21, 20}, {20, 21}, {19, 20}};
        for (int d = 0; d < 4; d++) {
            if (d == dir_down) continue;  // the neck
            bool free = false;
            for (Direction o : open) free = free || o == d;
            if (!free) cell(around[d].column, around[d].row) = cell_wall;
        }
    }
    Direction play(const StrongLevel& level, long double seconds = 0.02L) {
        const Body* worms[2] = {&p.worms[0], &p.worms[1]};
        return level_direction(level, memory, p.arena, worms, p.ball_table, p.ball_count, seconds);
    }
    Position p;
    LevelMemory memory;
    Settings saved;
    ThinkClock before;
};

// Only up free, then only left, then only right: two frames late it goes
// up on the third frame, as the first field said; level 9 goes right.
TEST_F(Level, AFieldSeenLateIsTheFieldOfSoManyFramesAgo) {
    const StrongLevel late{2, 1, 20, 0, true};
    worm_with_ways({dir_up});
    EXPECT_EQ(play(late), dir_up);
    worm_with_ways({dir_left});
    EXPECT_EQ(play(late), dir_up) << "the field of the frame before";
    worm_with_ways({dir_right});
    EXPECT_EQ(play(late), dir_up) << "the field of two frames before";
    worm_with_ways({dir_left});
    EXPECT_EQ(play(late), dir_left) << "the second field";
    LevelMemory fresh;
    forget_seen(fresh);
    worm_with_ways({dir_right});
    const Body* worms[2] = {&p.worms[0], &p.worms[1]};
    EXPECT_EQ(level_direction(strong_levels[strongest_level], fresh, p.arena, worms, p.ball_table, 0, 0.02L), dir_right);
    // A new match: nothing seen before it.
    forget_seen(memory);
    EXPECT_EQ(play(late), dir_right);
}

// As late as a level may see, round the ring of fields more than once: each
// frame acts on the field of most_seen_late frames before, the first until then.
TEST_F(Level, TheLatestFieldSeenComesRoundTheRing) {
    const StrongLevel latest{most_seen_late, 1, 20, 0, true};
    const Direction ways[3] = {dir_up, dir_left, dir_right};
    for (int frame = 0; frame < 3 * (most_seen_late + 1); frame++) {
        worm_with_ways({ways[frame % 3]});
        const int seen = frame < most_seen_late ? 0 : frame - most_seen_late;
        EXPECT_EQ(play(latest), ways[seen % 3]) << "frame " << frame;
    }
}

// Once turned, it keeps on for turn_every - 1 frames without a search,
// unless the way ahead is shut.
TEST_F(Level, ATurnLimitKeepsItGoingUntilItMayTurnOrMust) {
    const StrongLevel slow{0, 3, 20, 0, true};
    worm_with_ways({dir_left});  // up walled: it must turn
    EXPECT_EQ(play(slow), dir_left);
    worm_with_ways({dir_up, dir_left, dir_right});
    const uint64_t decisions = strong_decisions;
    EXPECT_EQ(play(slow), dir_up);
    EXPECT_EQ(play(slow), dir_up);
    EXPECT_EQ(strong_decisions, decisions) << "no search while it may not turn";
    play(slow);
    EXPECT_EQ(strong_decisions, decisions + 1) << "the third frame decides again";
    worm_with_ways({dir_right});  // just turned, and the way ahead shut
    memory.since_turn = 0;
    EXPECT_EQ(play(slow), dir_right);
}

// A depth cap ends the deepening at its depth; uncapped it goes deeper.
TEST_F(Level, ADepthCapEndsTheSearchAtItsDepth) {
    bench_positions::build_positions();
    p = bench_positions::mid_c;
    for (int cap : {1, 2, 3}) {
        play(StrongLevel{0, 1, static_cast<int8_t>(cap), 0, true}, 0.2L);
        EXPECT_EQ(strong_report.depth, cap);
    }
    play(strong_levels[strongest_level], 0.2L);
    EXPECT_GT(strong_report.depth, 3);
}

// The noise is drawn once a decision from the match's random source: the
// same seed, the same search; another seed, another search; no noise, no draw.
TEST_F(Level, JudgementNoiseIsTheSameFromTheSameSeed) {
    bench_positions::build_positions();
    p = bench_positions::mid_c;
    const StrongLevel blurred{0, 1, 6, 200, true};
    uint64_t nodes[3];
    Direction chosen[3];
    const uint32_t seeds[3] = {11, 11, 12};
    for (int k = 0; k < 3; k++) {
        seed_random(seeds[k]);
        chosen[k] = play(blurred, 0.5L);
        nodes[k] = strong_report.nodes;
    }
    EXPECT_EQ(chosen[0], chosen[1]);
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_NE(nodes[0], nodes[2]) << "another seed blurs another way";
    seed_random(5);
    const double first = random_real();
    seed_random(5);
    play(strong_levels[strongest_level]);
    EXPECT_EQ(random_real(), first) << "level 9 draws nothing";
    seed_random(5);
    play(blurred);
    EXPECT_NE(random_real(), first) << "a blurred level draws once";
}

// Level 9 goes first for the ball heading for the other's goal, though a
// ball going nowhere comes nearer; before levels the nearest one counted.
TEST_F(Level, TheBallThatThreatensGoesFirstAtLevel9) {
    place(p.worms[0], {{60, 25}, {61, 25}}, dir_left);
    place(p.worms[1], {{10, 10}, {10, 11}}, dir_up);
    place(p.ball_bodies[0], {{60, 18}}, dir_down);  // coming down the worm's column
    place(p.ball_bodies[1], {{72, 33}, {73, 33}}, dir_left);  // on its way to worm 2's goal
    p.ball_count = 2;
    const Direction before = play(strong_levels[0]);
    forget_seen(memory);
    const Direction now = play(strong_levels[strongest_level]);
    EXPECT_EQ(now, dir_down) << "towards the ball heading left";
    EXPECT_NE(before, now);
}

// Worm 2 of the match, beside a ball that follows the other worm's lone head
// up a column: that worm moves first in every frame, so it wins every race
// for the cell ahead and the ball turns for nobody else. Level 9 leaves for
// a ball it can turn; searching as if it moved first, it rode on beside.
TEST_F(Level, Level9LeavesABallThatFollowsTheOtherWorm) {
    place(p.worms[0], {{70, 32}, {70, 33}}, dir_up);
    place(p.worms[1], {{69, 32}}, dir_up);  // it has made this frame's move
    place(p.ball_bodies[0], {{0, 23}}, dir_up);
    place(p.ball_bodies[1], {{9, 18}}, dir_down);
    place(p.ball_bodies[2], {{69, 34}}, dir_up);
    p.ball_count = 3;
    strong_moves_second = true;
    const Direction now = play(strong_levels[strongest_level], 0.06L);
    strong_moves_second = false;
    EXPECT_NE(now, dir_up) << "on beside the ball";
}

// Two balls going nowhere, one on either side: turned at a toss, the one on
// the left half goes worm 1's way the surer, and level 9 makes for it, also
// when the other is nearer.
TEST_F(Level, Level9MakesForTheBallATossFavours) {
    for (int flip = 0; flip < 2; flip++) {
        const int16_t favoured = flip ? 32 : 28, other = flip ? 52 : 48;
        std::memset(p.arena, cell_empty, sizeof p.arena);
        place(p.worms[0], {{40, 25}, {40, 26}}, dir_up);
        place(p.worms[1], {{40, 45}, {40, 46}}, dir_up);
        place(p.ball_bodies[0], {{other, 20}}, dir_up);
        place(p.ball_bodies[1], {{favoured, 20}}, dir_up);
        p.ball_count = 2;
        forget_seen(memory);
        EXPECT_EQ(play(strong_levels[strongest_level]), dir_left) << "the ball in column " << favoured;
    }
}

// A lone head one cell ahead of a ball going its way leaves that cell as the
// ball comes and leaves nothing in it: the ball follows it on. Level 9 goes
// for a ball it can stand in the way of; counting the one behind it as a
// frame off, it ran on ahead of it.
TEST_F(Level, Level9LeavesTheBallThatFollowsItsLoneHead) {
    place(p.worms[0], {{50, 20}}, dir_up);
    place(p.worms[1], {{10, 40}, {10, 41}}, dir_up);
    place(p.ball_bodies[0], {{50, 21}}, dir_up);
    place(p.ball_bodies[1], {{56, 40}}, dir_up);
    p.ball_count = 2;
    EXPECT_NE(play(strong_levels[strongest_level], 0.06L), dir_up) << "on ahead of the ball";
}

// A ball rides left beside worm 1's head, one row above it, and keeps it
// from turning up towards a ball worth four heading for worm 2's goal, just
// in time to be met so far if the worm could go straight for it. Level 9
// counts the way round the ball beside it; counting the field as open, it
// rode on beside it, in time for ever and never there.
TEST_F(Level, Level9CountsTheBallBesideItsHeadOnItsWay) {
    place(p.worms[0], {{66, 35}, {67, 35}}, dir_left);
    place(p.worms[1], {{9, 13}}, dir_left);
    place(p.ball_bodies[0], {{9, 12}, {10, 12}, {11, 12}, {12, 12}}, dir_left);
    place(p.ball_bodies[1], {{0, 21}}, dir_left);
    place(p.ball_bodies[2], {{66, 34}}, dir_left);
    p.ball_count = 3;
    EXPECT_NE(play(strong_levels[strongest_level], 0.06L), dir_left) << "on beside the ball";
}

// Worm 1's lone head nine rows below a ball coming down its column: both go
// a cell a frame, so the head is next to the ball or past it, never on the
// cell the ball comes to, and it leaves nothing behind. Level 9 makes for
// the ball rising sixteen steps off, an even way; counting five frames to
// the nearer ball, it went up to meet it.
TEST_F(Level, Level9KnowsALoneHeadMeetsABallAnEvenWayOff) {
    place(p.worms[0], {{30, 20}}, dir_up);
    place(p.worms[1], {{70, 40}, {70, 41}}, dir_up);
    place(p.ball_bodies[0], {{30, 11}}, dir_down);
    place(p.ball_bodies[1], {{36, 30}}, dir_up);
    p.ball_count = 2;
    EXPECT_NE(play(strong_levels[strongest_level], 0.06L), dir_up) << "up to the ball an odd way off";
}

}  // namespace
