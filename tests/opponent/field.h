// A field built by hand for the computers' tests: an empty arena, bodies
// placed head first and marked as the engine marks them, balls added in turn.
#pragma once
#include <cstring>
#include <initializer_list>
#include "bench/bench_positions.h"

inline bench_positions::Position test_field;

inline void clear_field() {
    std::memset(test_field.arena, cell_empty, sizeof test_field.arena);
    for (int j = 0; j < ball_capacity; j++) test_field.ball_table[j] = &test_field.ball_bodies[j];
    test_field.ball_count = 0;
}

inline CellCode& cell(int x, int y) { return test_field.arena[cell_index(x, y)]; }

inline void place(Body& body, std::initializer_list<CellPos> segments, Direction direction, bool mark = true) {
    body.length = static_cast<int16_t>(segments.size() - 1);
    body.direction = direction;
    int k = 0;
    for (CellPos p : segments) {
        body.segments[k] = p;
        if (mark) cell(p.column, p.row) = k == 0 ? cell_head : cell_body;
        k++;
    }
}

inline Body& add_ball() { return test_field.ball_bodies[test_field.ball_count++]; }
