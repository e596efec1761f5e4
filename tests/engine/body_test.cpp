// The body step: straight on, turning by the coin, reversing, shrinking,
// growing up to the cap, and the joints drawn behind the head.
#include <gtest/gtest.h>
#include "tests/engine/field.h"

// Steps one body through laid-out fields and compares its segments, the cell map and the drawn
// page, which must change together. Segment 0 is the head and length counts the segments behind
// it, so a lone head has length 0. A step moves the head if it can, and otherwise drops the tail.
// Random draws are scripted and counted, which shows when the coin is used as well as what it
// decides.
static Body body;

static CellPos head_of(const Body& b) { return b.segments[0]; }

TEST(BodyStep, FreeWayAheadGoesStraightWithoutARandomDraw) {
    clear_field();
    lay_body(body, {{10, 10}, {10, 11}}, dir_up);
    step_body(body);
    EXPECT_EQ(head_of(body).column, 10);
    EXPECT_EQ(head_of(body).row, 9);
    EXPECT_EQ(script_random_draws(), 0);
    EXPECT_EQ(cell_at(10, 9), cell_head);
    EXPECT_EQ(cell_at(10, 10), cell_body);
    // Nothing was eaten, so the tail's cell is given up as the head takes a new one, and the
    // length stays the same.
    EXPECT_EQ(cell_at(10, 11), cell_empty);
    EXPECT_EQ(drawn(10, 11), 0);
    EXPECT_EQ(drawn(10, 9), 0x0400 + 2);
    EXPECT_EQ(drawn(10, 10), 0x0400 + 186);
}

// A coin of 0.2 picks left and 0.7 picks right. If the picked side is walled the other one is
// taken, and the coin is drawn once even when only one side is free.
TEST(BodyStep, BlockedAheadTurnsByTheCoin) {
    struct Case { double coin; bool left_free, right_free; Direction expected; } cases[] = {
        {0.2, true, true, dir_left},  {0.7, true, true, dir_right},
        {0.2, false, true, dir_right}, {0.7, true, false, dir_left},
    };
    for (const Case& c : cases) {
        clear_field();
        lay_body(body, {{10, 10}, {10, 11}}, dir_up);
        wall_at({{10, 9}});
        if (!c.left_free) wall_at({{9, 10}});
        if (!c.right_free) wall_at({{11, 10}});
        script_random(c.coin);
        step_body(body);
        EXPECT_EQ(body.direction, c.expected) << c.coin;
        EXPECT_EQ(script_random_draws(), 1);
        EXPECT_EQ(head_of(body).column, c.expected == dir_left ? 9 : 11);
    }
}

// The same three walls surround both bodies. The lone head can turn back into row 11, but the
// longer one has its neck there and goes from length 2 to 1 without moving.
TEST(BodyStep, LoneHeadReversesButALongerBodyCannot) {
    clear_field();
    lay_body(body, {{10, 10}}, dir_up);
    wall_at({{10, 9}, {9, 10}, {11, 10}});
    step_body(body);
    EXPECT_EQ(body.direction, dir_down);
    EXPECT_EQ(head_of(body).row, 11);
    EXPECT_EQ(cell_at(10, 10), cell_empty);

    clear_field();
    lay_body(body, {{10, 10}, {10, 11}, {10, 12}}, dir_up);
    wall_at({{10, 9}, {9, 10}, {11, 10}});
    step_body(body);
    EXPECT_EQ(body.length, 1);  // closed in: the tail goes instead
    EXPECT_EQ(head_of(body).row, 10);
    EXPECT_EQ(body.direction, dir_up);
}

TEST(BodyStep, ClosedInShrinksOneCellPerStepDownToTheLoneHead) {
    clear_field();
    // A hook: the head at (10,10) is closed in by walls and its own neck.
    lay_body(body, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}, dir_left);
    wall_at({{9, 10}, {10, 9}, {10, 11}});
    // The tail goes first, so the cells freed are (13,10), (12,10) and (11,10) as the length falls
    // to 2, 1 and 0.
    for (int expected = 2; expected >= 0; --expected) {
        step_body(body);
        EXPECT_EQ(body.length, expected);
        EXPECT_EQ(cell_at(13 - (2 - expected), 10), cell_empty);
        EXPECT_EQ(drawn(13 - (2 - expected), 10), 0);
    }
    // Closed in as a lone head: it waits, unchanged.
    cell_at(11, 10) = cell_wall;
    // Kept to show that a waiting head is not redrawn differently.
    ScreenCell before = drawn(10, 10);
    step_body(body);
    EXPECT_EQ(body.length, 0);
    EXPECT_EQ(head_of(body).column, 10);
    EXPECT_EQ(body.direction, dir_left);
    EXPECT_EQ(drawn(10, 10), before);
}

// The cap is 1022 segments behind the head: 1021 still grows by one, while 1022 eats the sign and
// keeps its length.
TEST(BodyStep, HardSignsGrowTheBodyUpToTheCap) {
    struct Case { int16_t length; int16_t expected; } cases[] = {{0, 1}, {5, 6}, {1021, 1022}, {1022, 1022}};
    for (const Case& c : cases) {
        clear_field();
        body.length = c.length;
        // Long bodies repeat the cells of row 20, because the column is taken modulo 80. Only the
        // head and the tail are marked on the map, which is enough for one step.
        for (int i = 0; i <= c.length; ++i) body.segments[i] = {static_cast<int16_t>(i % 80), 20};
        // Head and neck are set by hand so that the way up to the sign at (10,9) is straight.
        body.segments[0] = {10, 10};
        body.segments[1] = {10, 11};
        cell_at(10, 10) = cell_head;
        body.direction = dir_up;
        body.color = 0x0200;
        // Copied before the step, which moves the segments along. At length 1022 the tail is
        // (62,20), as 1022 modulo 80 is 62; at length 0 it is the head itself.
        const CellPos tail = body.segments[c.length];
        if (c.length > 0) cell_at(tail.column, tail.row) = cell_body;
        cell_at(10, 9) = cell_hard_sign;
        // One sign lies on the map but the count starts at 3, so the 2 expected below shows a
        // decrement and not a recount.
        hard_sign_count = 3;
        step_body(body);
        EXPECT_EQ(body.length, c.expected) << c.length;
        EXPECT_EQ(hard_sign_count, 2);
        EXPECT_EQ(cell_at(10, 9), cell_head);
        if (c.expected == c.length)  // eaten at the cap: the tail moved on
            EXPECT_EQ(cell_at(tail.column, tail.row), cell_empty);
        else
            EXPECT_EQ(body.segments[body.length].column, tail.column);
    }
}

// Without a sign the old head cell is cleared, as there is no body to leave behind. With one, that
// cell becomes the neck, drawn as 205 for a move along a row and 186 along a column.
TEST(BodyStep, LoneHeadMovesOrGrowsIntoANeck) {
    clear_field();
    lay_body(body, {{10, 10}}, dir_right);
    step_body(body);
    EXPECT_EQ(cell_at(10, 10), cell_empty);
    EXPECT_EQ(drawn(10, 10), 0);
    EXPECT_EQ(body.length, 0);

    struct Case { Direction d; int16_t column, row; uint8_t neck; } cases[] = {
        {dir_right, 11, 10, 205}, {dir_left, 9, 10, 205}, {dir_up, 10, 9, 186}, {dir_down, 10, 11, 186},
    };
    for (const Case& c : cases) {
        clear_field();
        lay_body(body, {{10, 10}}, c.d);
        cell_at(c.column, c.row) = cell_hard_sign;
        step_body(body);
        EXPECT_EQ(body.length, 1);
        EXPECT_EQ(cell_at(10, 10), cell_body);
        EXPECT_EQ(body.segments[1].column, 10);
        EXPECT_EQ(drawn(10, 10), 0x0400 + c.neck) << c.d;
    }
}

// The joint depends on which two sides of the neck cell are joined, not on the order of travel.
// Coming from above and leaving left gives 188, and so does coming from the left and leaving up.
TEST(BodyStep, JointsShowTheBendBehindTheHead) {
    // neck at (10,10); where the segment behind lies and where the head goes.
    struct Case { int16_t behind_column, behind_row; Direction d; uint8_t joint; } cases[] = {
        {11, 10, dir_left, 205}, {10, 9, dir_left, 188}, {10, 11, dir_left, 187},
        {9, 10, dir_right, 205}, {10, 9, dir_right, 200}, {10, 11, dir_right, 201},
        {10, 11, dir_up, 186},   {9, 10, dir_up, 188},    {11, 10, dir_up, 200},
        {10, 9, dir_down, 186},  {9, 10, dir_down, 187},  {11, 10, dir_down, 201},
    };
    for (const Case& c : cases) {
        clear_field();
        lay_body(body, {{10, 10}, {c.behind_column, c.behind_row}}, c.d);
        step_body(body);
        // The mask keeps the character and drops the colour in the high byte.
        EXPECT_EQ(drawn(10, 10) & 0xFF, c.joint) << c.behind_column << "," << c.behind_row << " d" << c.d;
    }
}

// Head and neck are next to each other across an edge though their coordinates differ by 48 rows
// or 79 columns. The joint must match the one inside the field: 186 straight up, and 187 from
// below to the left.
TEST(BodyStep, JointsAcrossTheEdges) {
    clear_field();
    lay_body(body, {{10, 0}, {10, 1}}, dir_up);
    step_body(body);
    EXPECT_EQ(head_of(body).row, 48);
    EXPECT_EQ(drawn(10, 0) & 0xFF, 186);

    clear_field();
    lay_body(body, {{0, 5}, {0, 6}}, dir_left);
    step_body(body);
    EXPECT_EQ(head_of(body).column, 79);
    EXPECT_EQ(drawn(0, 5) & 0xFF, 187);
}
