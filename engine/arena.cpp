// The arena: neighbour steps with wrap-around, the field's picture, and the
// reset with its wall block in columns 35..44.
#include "engine/engine.h"

Probe probe_step(Direction direction, int16_t column, int16_t row) {
    Probe probe{{column, row}, false};
    switch (direction) {
    case dir_up: probe.next.row = static_cast<int16_t>((row + arena_rows - 1) % arena_rows); break;
    case dir_right: probe.next.column = static_cast<int16_t>((column + 1) % arena_columns); break;
    case dir_down: probe.next.row = static_cast<int16_t>((row + 1) % arena_rows); break;
    default: probe.next.column = static_cast<int16_t>((column + arena_columns - 1) % arena_columns); break;
    }
    probe.passable = is_passable(arena[cell_index(probe.next.column, probe.next.row)]);
    return probe;
}

// Field row r is screen row r + 1: row 0 of the page is the status line.
void draw_cell(int column, int row, ScreenCell word) { put_word(column, row + 1, word); }

void reset_arena(int16_t wall_length) {
    const ScreenCell blank = settings.background_color;
    for (int column = 0; column < arena_columns; ++column)
        for (int row = 0; row < arena_rows; ++row) {
            arena[cell_index(column, row)] = cell_empty;
            draw_cell(column, row, blank);
        }
    // Longer walls would leave the field; the two runs then simply cover it.
    const int length = wall_length > max_wall_length ? max_wall_length : wall_length;
    const ScreenCell wall = static_cast<ScreenCell>(settings.wall_color + char_wall);
    for (int column = wall_first_column; column <= wall_last_column; ++column)
        for (int r = 0; r < length; ++r) {
            arena[cell_index(column, r)] = cell_wall;
            draw_cell(column, r, wall);
            arena[cell_index(column, arena_rows - 1 - r)] = cell_wall;
            draw_cell(column, arena_rows - 1 - r, wall);
        }
}
