// Neighbour steps, passability and the wall layout of a reset.
#include <gtest/gtest.h>
#include "tests/engine/field.h"

// Checks the arena against fixed tables of cells. The field is 80 columns by 49 rows and both
// directions wrap, so a step left from column 0 lands on 79 and a step up from row 0 on 48. The
// later tests write cell codes ahead of a probe, or reset the arena and read back the map and the
// drawn page. All of them share one global field, so each case clears it first.
TEST(Arena, ProbeStepWrapsAtEveryEdge) {
    clear_field();
    struct Case { Direction d; int16_t column, row, next_column, next_row; } cases[] = {
        {dir_left, 0, 7, 79, 7},  {dir_up, 12, 0, 12, 48}, {dir_right, 79, 7, 0, 7},
        {dir_down, 12, 48, 12, 0}, {dir_up, 5, 5, 5, 4},   {dir_right, 5, 5, 6, 5},
    };
    for (const Case& c : cases) {
        Probe p = probe_step(c.d, c.column, c.row);
        EXPECT_EQ(p.next.column, c.next_column);
        EXPECT_EQ(p.next.row, c.next_row);
        EXPECT_TRUE(p.passable);
    }
}

TEST(Arena, OnlyEmptyAndHardSignArePassable) {
    clear_field();
    const CellCode codes[] = {cell_empty, cell_hard_sign, cell_head, cell_body, cell_wall};
    const bool passable[] = {true, true, false, false, false};
    // The codes are put one after another into the cell right of (5,5), so the probe and
    // is_passable must agree on each.
    for (int i = 0; i < 5; ++i) {
        cell_at(6, 5) = codes[i];
        EXPECT_EQ(probe_step(dir_right, 5, 5).passable, passable[i]) << int(codes[i]);
        EXPECT_EQ(is_passable(codes[i]), passable[i]);
    }
}

static int wall_cells_in_column(int column) {
    int n = 0;
    for (int row = 0; row < arena_rows; ++row) n += cell_at(column, row) == cell_wall;
    return n;
}

// Each wall column gets one run from the top and one from the bottom, so length 10 gives 20 cells.
// At 24 the row in the middle, 24, stays open; at 25 both runs cover it, which makes 49 and not
// 50. Longer runs stop at the field's height, and zero or negative lengths draw nothing.
TEST(Arena, WallRunsHangFromTopAndRiseFromBottom) {
    struct Case { int16_t length; int cells_per_column; } cases[] = {
        {0, 0}, {-3, 0}, {1, 2}, {10, 20}, {24, 48}, {25, 49}, {49, 49}, {300, 49},
    };
    for (const Case& c : cases) {
        clear_field();
        reset_arena(c.length);
        for (int column = 0; column < arena_columns; ++column) {
            const bool wall_column = column >= 35 && column <= 44;
            EXPECT_EQ(wall_cells_in_column(column), wall_column ? c.cells_per_column : 0)
                << "length " << c.length << " column " << column;
        }
    }
    clear_field();
    reset_arena(24);
    EXPECT_EQ(cell_at(40, 24), cell_empty);
    EXPECT_EQ(cell_at(40, 23), cell_wall);
    EXPECT_EQ(cell_at(40, 25), cell_wall);
    clear_field();
    reset_arena(1);
    EXPECT_EQ(cell_at(35, 0), cell_wall);
    EXPECT_EQ(cell_at(44, 48), cell_wall);
    EXPECT_EQ(cell_at(34, 0), cell_empty);
    EXPECT_EQ(cell_at(35, 1), cell_empty);
}

TEST(Arena, ResetClearsTheMapAndDrawsBackgroundAndWalls) {
    clear_field();
    settings.background_color = 9 * 4096;  // bright background
    settings.wall_color = 3 * 256;
    // A leftover from an earlier round, which the reset has to wipe from the map.
    cell_at(3, 3) = cell_head;
    goto_xy(0, 0);
    write_string("status");
    reset_arena(5);
    EXPECT_EQ(cell_at(3, 3), cell_empty);
    EXPECT_EQ(drawn(3, 3), 0x9000);
    EXPECT_TRUE(drawn(0, 48) & 0x8000);
    // Length 5 fills rows 0 to 4 and 44 to 48, so rows 2 and 46 both lie inside a run.
    EXPECT_EQ(drawn(40, 2), 3 * 256 + 219);  // no background word on walls
    EXPECT_EQ(drawn(40, 46), 3 * 256 + 219);
    EXPECT_EQ(page_text(0, 0, 6), "status");  // the status row is not the field's
}
