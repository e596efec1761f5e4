// Nearest hard-sign route: a level-by-level flood from the start that stops at the first
// level holding a hard sign, then walks back to the start's neighbour on a shortest way.
#include <cstring>
#include "navigation/navigation.h"

// Blocked cells read as already visited, so the flood tests one label per neighbour.
// Written as arithmetic so that it vectorizes.
static_assert(label_unvisited == 0xFFFF && label_sign == 0xFFFE && label_blocked == 0,
              "fill_route_labels relies on these codes");
static void fill_route_labels(const CellCode* arena) {
    for (int i = 0; i < arena_cells; ++i) {
        uint16_t empty = arena[i] == cell_empty;
        uint16_t sign = arena[i] == cell_hard_sign;
        nav_scratch.label_map[i] = uint16_t(uint16_t(-empty) | (uint16_t(-sign) & label_sign));
    }
}

static Direction step_direction(NavCell from, NavCell to) {
    int column_step = (to / arena_rows - from / arena_rows + arena_columns) % arena_columns;
    int row_step = (to % arena_rows - from % arena_rows + arena_rows) % arena_rows;
    if (column_step == 1) return dir_right;
    if (column_step == arena_columns - 1) return dir_left;
    if (row_step == 1) return dir_down;
    if (row_step == arena_rows - 1) return dir_up;
    return no_advice;
}

Direction hard_sign_route(const CellCode* arena, int16_t column, int16_t row) {
    NavScratch& s = nav_scratch;
    NavCell start = NavCell(cell_index(column, row));
    // The start is the first cell the search takes: a hard sign there is its own target.
    if (arena[start] == cell_hard_sign) return no_advice;
    // Nothing to find: skip the flood, which would cover the whole area for nothing.
    if (!std::memchr(arena, cell_hard_sign, arena_cells)) return no_advice;

    fill_route_labels(arena);
    s.label_map[start] = 1;
    s.frontier[0][0] = start;
    s.current_last = 0;
    s.current_frontier = 1;
    uint16_t level = 1;
    // A hard sign counts once its level is taken up; the last one reached in that level is
    // the target. The level is complete once the one before it is expanded, so stop there.
    for (;;) {
        const NavCell* current = s.frontier[s.current_frontier - 1];
        NavCell* next = s.frontier[2 - s.current_frontier];
        NavCell* tail = next;
        uint16_t signs = 0;
        int last = s.current_last;  // the table stores could alias it
        for (int i = 0; i <= last; ++i) {
            const NavCell* around = neighbour_table.cell[current[i]];
            route_visit(around[dir_left], level, tail, signs);
            route_visit(around[dir_up], level, tail, signs);
            route_visit(around[dir_right], level, tail, signs);
            route_visit(around[dir_down], level, tail, signs);
        }
        int next_count = int(tail - next);
        ++level;
        s.current_last = int16_t(next_count - 1);
        s.current_frontier = int16_t(3 - s.current_frontier);
        if (signs) break;
        if (next_count == 0) return no_advice;
    }

    const NavCell* reached = s.frontier[s.current_frontier - 1];
    int last = s.current_last;
    while (arena[reached[last]] != cell_hard_sign) --last;
    NavCell p = reached[last];
    // Walk back one label at a time, preferring up, down, left, right: the choices are made
    // from the last preferred to the first, so the first that fits wins.
    static const Direction back_order[4] = {dir_right, dir_left, dir_down, dir_up};
    for (uint16_t lvl = uint16_t(level - 1); lvl >= 2; --lvl) {
        const NavCell* around = neighbour_table.cell[p];
        NavCell back = p;
        for (Direction d : back_order)
            if (s.label_map[around[d]] == lvl) back = around[d];
        p = back;
    }
    return step_direction(start, p);
}
