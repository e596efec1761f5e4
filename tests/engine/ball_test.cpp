// Active balls: towards the nearest hard sign, out of closed pockets, and
// down, right, left, up when nothing else advises.
#include <gtest/gtest.h>
#include "tests/engine/field.h"

// Lays out small fields, lets the ball take one steered step, and looks at where its head went.
// The ball is shared by the tests, and lay_body sets it up afresh after each clear_field. The
// tests cover a sign that can be reached, one in a dead end, no sign at all, a single way out and
// no way out.
static Body ball;

static const CellPos pocket_walls[] = {{9, 7}, {10, 7}, {11, 7}, {12, 7}, {9, 8},
                                       {12, 8}, {9, 9}, {11, 9}, {12, 9}, {10, 11}};

// In the last case the neck blocks the way down and right is free, so a step up can only come from
// the sign. In the first, the sign draws the head right although down is open.
TEST(ActiveBall, ChoosesItsWayAnewEachFrame) {
    struct Case {
        const char* name;
        std::initializer_list<CellPos> walls;
        std::initializer_list<CellPos> signs;
        CellPos neck;  // column -1: a lone head
        int16_t head_row;
        CellPos expected;
    } cases[] = {
        {"towards a sign", {}, {{15, 10}}, {-1, 0}, 10, {11, 10}},
        {"down when no sign", {}, {}, {-1, 0}, 10, {10, 11}},
        {"down wraps", {}, {}, {-1, 0}, 48, {10, 0}},
        {"right when below is walled", {{10, 11}}, {}, {-1, 0}, 10, {11, 10}},
        {"left before up", {{10, 11}, {11, 10}}, {}, {-1, 0}, 10, {9, 10}},
        {"up towards a sign", {}, {{10, 3}}, {10, 11}, 10, {10, 9}},
    };
    for (const Case& c : cases) {
        clear_field();
        wall_at(c.walls);
        for (CellPos s : c.signs) cell_at(s.column, s.row) = cell_hard_sign;
        // A lone head has no neck behind it, so all four neighbours are open to it unless walled.
        if (c.neck.column < 0) lay_body(ball, {{10, c.head_row}}, dir_up);
        else lay_body(ball, {{10, c.head_row}, c.neck}, dir_left);
        steer_active_ball(ball);
        EXPECT_EQ(ball.segments[0].column, c.expected.column) << c.name;
        EXPECT_EQ(ball.segments[0].row, c.expected.row) << c.name;
        // Steering is settled by the field alone; the coin of the plain body step is not used.
        EXPECT_EQ(script_random_draws(), 0) << c.name;
    }
}

TEST(ActiveBall, LeavesAHardSignInAClosedPocketBehind) {
    clear_field();
    // The pocket is the three free cells (10,8), (11,8) and (10,9), and its one mouth opens onto
    // the head at (10,10). With a wall below and the neck to the left, the choice is up into the
    // dead end or right.
    for (CellPos w : pocket_walls) cell_at(w.column, w.row) = cell_wall;
    cell_at(11, 8) = cell_hard_sign;
    lay_body(ball, {{10, 10}, {9, 10}}, dir_up);
    steer_active_ball(ball);
    EXPECT_EQ(ball.segments[0].column, 11);
    EXPECT_EQ(ball.segments[0].row, 10);
    EXPECT_EQ(ball.direction, dir_right);
    EXPECT_EQ(cell_at(11, 8), cell_hard_sign);
}

// The neck at (10,11) closes the fourth side. Four cells count as length 3, so losing the tail at
// (12,11) leaves 2.
TEST(ActiveBall, ClosedInLosesItsTailAndKeepsItsDirection) {
    clear_field();
    lay_body(ball, {{10, 10}, {10, 11}, {11, 11}, {12, 11}}, dir_left);
    wall_at({{9, 10}, {10, 9}, {11, 10}});
    steer_active_ball(ball);
    EXPECT_EQ(ball.length, 2);
    EXPECT_EQ(cell_at(12, 11), cell_empty);
    EXPECT_EQ(drawn(12, 11), 0);
    EXPECT_EQ(ball.segments[0].column, 10);
    EXPECT_EQ(ball.direction, dir_left);
}

// Walls stand left and right and the neck lies below, which leaves up, although the sign is two
// columns to the right.
TEST(ActiveBall, OneWayOutIsTakenWithoutAnySearch) {
    clear_field();
    cell_at(12, 10) = cell_hard_sign;  // the route would say right
    lay_body(ball, {{10, 10}, {10, 11}}, dir_up);
    wall_at({{9, 10}, {11, 10}});
    steer_active_ball(ball);
    EXPECT_EQ(ball.segments[0].row, 9);
    EXPECT_EQ(ball.direction, dir_up);
}
