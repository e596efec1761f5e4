// The strong computer on small fixtures: goals helped across and blocked,
// dead ends kept out of, a far worm sent to a ball; its time on its clock,
// the listener, its determinism, nothing allocated; and the mirror that lets
// a computer play worm 2.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include "bench/bench_positions.h"
#include "opponent/opponent.h"
#include "tests/opponent/field.h"
#include "tools/mirror.h"

// Every allocation of this test program, counted: the search must make none.
static std::atomic<long> allocations;
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using bench_positions::Position;


// The strong computer's clock in these tests: a microsecond a node, so that
// every search is the same search.
long double counted() { return static_cast<long double>(strong_calls) * 1e-6L; }

struct Choice {
    Direction direction;
    uint64_t nodes;
    int depth;
};

Choice think(const Position& p, long double seconds = 0.02L) {
    ThinkClock before = think_clock;
    think_clock = counted;
    const Body* worms[2] = {&p.worms[0], &p.worms[1]};
    Direction d = strong_direction(p.arena, worms, p.ball_table, p.ball_count, seconds);
    think_clock = before;
    return Choice{d, strong_report.nodes, strong_report.depth};
}

// Settings the search reads: passive balls.
class Strong : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings;
        settings.active_ball = false;
        clear_field();
    }
    void TearDown() override { settings = saved; }
    Settings saved;
};

// A ball in row 25 (the goal line open) one step before column 40 heading
// right; worm 1 beside its way could step into it.
TEST_F(Strong, ABallAboutToScoreForWorm1IsLetThrough) {
    place(test_field.worms[0], {{40, 24}, {41, 24}, {42, 24}}, dir_left);
    place(test_field.worms[1], {{10, 10}, {10, 11}}, dir_up);
    place(add_ball(), {{39, 25}, {38, 25}}, dir_right);
    Choice c = think(test_field);
    EXPECT_NE(c.direction, dir_down) << "down takes the ball's cell on the goal line";
    EXPECT_GE(c.depth, 3);
}

// The mirror case: a ball in column 40 heading left scores for worm 2 next
// frame; worm 1 above its way can step in front of it.
TEST_F(Strong, ABallAboutToScoreForWorm2IsBlocked) {
    place(test_field.worms[0], {{39, 24}, {39, 23}, {39, 22}}, dir_down);
    place(test_field.worms[1], {{10, 10}, {10, 11}}, dir_up);
    place(add_ball(), {{40, 25}, {41, 25}}, dir_left);
    EXPECT_EQ(think(test_field).direction, dir_down);
}

// To the left a pocket of one cell walled on its three other sides, up and
// down the open field: worm 1 keeps out of the pocket whatever else it does.
TEST_F(Strong, NoMoveIntoADeadEndWhenAFreeOneExists) {
    place(test_field.worms[0], {{60, 25}, {61, 25}, {62, 25}}, dir_left);
    place(test_field.worms[1], {{10, 10}, {10, 11}}, dir_up);
    for (CellPos wall : {CellPos{58, 25}, CellPos{59, 24}, CellPos{59, 26}}) cell(wall.column, wall.row) = cell_wall;
    place(add_ball(), {{20, 40}, {20, 41}}, dir_up);
    for (int balls : {0, 1}) {
        test_field.ball_count = static_cast<int16_t>(balls);
        EXPECT_NE(think(test_field).direction, dir_left) << balls << " balls";
    }
}

// Worm 1 heading up, the one ball fifteen rows below it where it cannot move:
// the classic computer, with no ball within its reach, goes up; the strong
// one goes for the ball.
TEST_F(Strong, AFarWormHeadsForABallRatherThanUp) {
    place(test_field.worms[0], {{59, 25}, {59, 26}}, dir_up);
    place(test_field.worms[1], {{10, 10}, {10, 11}}, dir_up);
    place(add_ball(), {{59, 42}}, dir_up);
    for (CellPos wall : {CellPos{59, 41}, CellPos{58, 42}, CellPos{60, 42}, CellPos{59, 43}})
        cell(wall.column, wall.row) = cell_wall;
    const Body* worms[2] = {&test_field.worms[0], &test_field.worms[1]};
    chosen_direction = dir_up;
    EXPECT_EQ(choose_direction(test_field.arena, worms, test_field.ball_table, test_field.ball_count, 4), dir_up);
    Choice c = think(test_field);
    EXPECT_TRUE(c.direction == dir_right || c.direction == dir_left) << c.direction;
    // A few frames on, straight down its column.
    place(test_field.worms[0], {{60, 26}, {60, 25}, {59, 25}}, dir_down);
    cell(59, 26) = cell_empty;
    EXPECT_EQ(think(test_field).direction, dir_down);
}

// Active balls: a lone ball in row 25 eats the hard sign two steps to its
// right (left of the goal line) and then turns for the next nearest, across
// the line for worm 1. Worm 1 has a hard sign straight ahead and that next
// nearest one just below: it leaves the one below to the ball.
TEST_F(Strong, AnActiveBallTurnsForTheNextSignWhenItsOwnIsEaten) {
    settings.active_ball = true;
    place(test_field.worms[0], {{47, 22}, {46, 22}, {45, 22}}, dir_right);
    place(test_field.worms[1], {{10, 10}, {10, 11}}, dir_up);
    place(add_ball(), {{34, 25}}, dir_left);
    for (CellPos sign : {CellPos{36, 25}, CellPos{47, 23}, CellPos{48, 22}}) cell(sign.column, sign.row) = cell_hard_sign;
    EXPECT_NE(think(test_field, 0.05L).direction, dir_down);
}

// A shut-in worm 1 gets its own direction back; the engine then takes its tail.
TEST_F(Strong, AShutInWormKeepsItsDirection) {
    place(test_field.worms[0], {{60, 25}, {61, 25}}, dir_left);
    place(test_field.worms[1], {{10, 10}, {10, 11}}, dir_up);
    for (CellPos wall : {CellPos{59, 25}, CellPos{60, 24}, CellPos{60, 26}}) cell(wall.column, wall.row) = cell_wall;
    EXPECT_EQ(think(test_field).direction, dir_left);
    EXPECT_EQ(strong_report.nodes, 0u);
}

// The budget on the clock: a microsecond a node and 5 ms give fewer than 5000
// nodes, the search ending inside its time however the looks at the clock
// fall; ten times as long searches further, and the same search twice is the
// same to the node.
TEST_F(Strong, ThinksWithinItsTimeOnItsClockAndTheSameEachTime) {
    bench_positions::build_positions();
    for (const Position* p : {&bench_positions::mid_c, &bench_positions::early_32}) {
        Choice short_think = think(*p, 0.005L);
        EXPECT_LT(short_think.nodes, 5000u);
        EXPECT_LT(static_cast<double>(strong_report.seconds), 0.005);
        Choice again = think(*p, 0.005L);
        EXPECT_EQ(again.nodes, short_think.nodes);
        EXPECT_EQ(again.direction, short_think.direction);
        Choice longer = think(*p, 0.1L);
        EXPECT_GT(longer.nodes, 5 * short_think.nodes);
        EXPECT_GE(longer.depth, short_think.depth);
    }
}

TEST_F(Strong, ASearchAllocatesNothing) {
    bench_positions::build_positions();
    think(bench_positions::mid_c, 0.001L);  // the table's pages in
    long before = allocations;
    Choice c = think(bench_positions::mid_c, 0.05L);
    EXPECT_EQ(allocations - before, 0);
    EXPECT_GT(c.nodes, 10000u);
}

int listener_calls;
int give_up_at;
bool counting_listener() { return ++listener_calls == give_up_at; }

// The listener is heard while the strong computer thinks; when it ends the
// match, the frame is given up and the snapshot is the match's again.
TEST_F(Strong, TheListenerIsHeardAndCanGiveTheFrameUp) {
    bench_positions::build_positions();
    const Position& p = bench_positions::mid_c;
    search_listener = counting_listener;
    listener_calls = 0;
    give_up_at = 0;
    Choice heard = think(p, 0.2L);  // long enough for several calls at any judgement
    EXPECT_GE(listener_calls, 5);
    EXPECT_NE(heard.direction, frame_given_up);
    listener_calls = 0;
    give_up_at = 2;
    Choice given_up = think(p, 0.05L);
    search_listener = nullptr;
    EXPECT_EQ(given_up.direction, frame_given_up);
    EXPECT_EQ(listener_calls, 2);
    EXPECT_EQ(std::memcmp(search_snapshot.search_arena, p.arena, arena_cells), 0);
}

// ---- The mirror -------------------------------------------------------------

// Worm 2's computer sees the match mirrored with the worms swapped; a match
// mirrored twice is the match itself, so the classic computer playing worm 2
// of a mirrored position searches exactly what it searched as worm 1 of the
// original: the mirrored choice, and the same count of nodes.
TEST(Mirror, TheClassicSearchOfAMirroredPositionIsTheMirroredSearch) {
    bench_positions::build_positions();
    static MirrorView mirrored, back;
    for (const bench_positions::BenchCase& c : bench_positions::bench_cases) {
        const Position& q = *c.position;
        const Body* q_worms[2] = {&q.worms[0], &q.worms[1]};
        chosen_direction = dir_left;
        uint64_t first = minimax_calls;
        Direction as_worm_1 = choose_direction(q.arena, q_worms, q.ball_table, q.ball_count, static_cast<int16_t>(c.depth));
        uint64_t nodes = minimax_calls - first;

        mirror_match(q.arena, q_worms, q.ball_table, q.ball_count, mirrored);
        EXPECT_EQ(mirrored.worms[1].segments[0].column, 79 - q.worms[0].segments[0].column);
        const Body* p_worms[2] = {&mirrored.worms[0], &mirrored.worms[1]};
        mirror_match(mirrored.arena, p_worms, mirrored.ball_table, q.ball_count, back);
        EXPECT_EQ(std::memcmp(back.arena, q.arena, arena_cells), 0);
        const Body* b_worms[2] = {&back.worms[0], &back.worms[1]};
        chosen_direction = dir_left;
        first = minimax_calls;
        Direction as_worm_2 = choose_direction(back.arena, b_worms, back.ball_table, q.ball_count, static_cast<int16_t>(c.depth));
        EXPECT_EQ(minimax_calls - first, nodes) << "depth " << c.depth;
        EXPECT_EQ(as_worm_2, as_worm_1);
        EXPECT_EQ(mirrored_direction(mirrored_direction(as_worm_1)), as_worm_1);
    }
    chosen_direction = dir_up;
}

// A ball heading right into column 40 scores for worm 1; mirrored it heads
// left into column 39, which scores for worm 2, now the mirrored worm 1.
TEST(Mirror, TheGoalLineComesOutRight) {
    EXPECT_EQ(mirrored_cell(CellPos{goal_column_right, 25}).column, goal_column_left);
    EXPECT_EQ(mirrored_direction(dir_right), dir_left);
    EXPECT_EQ(mirrored_direction(dir_up), dir_up);
    EXPECT_EQ(mirrored_direction(dir_down), dir_down);
    EXPECT_EQ(mirrored_cell(CellPos{wall_first_column, 3}).column, wall_last_column);
}

}  // namespace
