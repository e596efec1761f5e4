// The match seen from worm 2's side: columns c and 79 - c swapped, right and
// left swapped, worm 2 as worm 1. A computer made for worm 1 plays worm 2 on
// this view; the goal line and the scoring directions come out right, since
// a ball heading right into column 40 is one heading left into column 39.
#pragma once
#include <cstring>
#include "engine/engine.h"

struct MirrorView {
    CellCode arena[arena_cells];
    Body worms[2];
    Body ball_bodies[ball_capacity];
    Body* ball_table[ball_capacity];
};

inline Direction mirrored_direction(Direction d) {
    return d == dir_right ? dir_left : d == dir_left ? dir_right : d;
}

inline CellPos mirrored_cell(CellPos p) {
    return CellPos{static_cast<int16_t>(arena_columns - 1 - p.column), p.row};
}

inline void mirror_body(const Body& from, Body& to) {
    to.length = from.length;
    to.direction = mirrored_direction(from.direction);
    to.color = from.color;
    for (int k = 0; k <= from.length; k++) to.segments[k] = mirrored_cell(from.segments[k]);
}

inline void mirror_match(const CellCode* arena, const Body* const worms[2], Body* const* balls, int ball_count,
                         MirrorView& view) {
    for (int column = 0; column < arena_columns; column++)
        std::memcpy(view.arena + cell_index(arena_columns - 1 - column, 0), arena + cell_index(column, 0),
                    arena_rows);
    mirror_body(*worms[1], view.worms[0]);
    mirror_body(*worms[0], view.worms[1]);
    for (int j = 0; j < ball_count; j++) {
        mirror_body(*balls[j], view.ball_bodies[j]);
        view.ball_table[j] = &view.ball_bodies[j];
    }
}
