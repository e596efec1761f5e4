// Small fixtures for engine tests: a clean field and bodies laid on it.
#pragma once
#include <cstring>
#include <initializer_list>
#include "scripted/scripted.h"
#include "engine/engine.h"

inline void clear_field() {
    script_reset();
    set_mode(mode_match);
    settings = Settings{};
    std::memset(arena, cell_empty, sizeof arena);
    hard_sign_count = 0;
    score_1 = score_2 = 0;
    end_flag = false;
}

inline CellCode& cell_at(int column, int row) { return arena[cell_index(column, row)]; }

// Field cell as drawn: field row r is screen row r + 1.
inline ScreenCell drawn(int column, int row) { return page_word(column, row + 1); }

// Lays a body head first and marks its cells in the arena.
inline void lay_body(Body& body, std::initializer_list<CellPos> cells, Direction direction, uint16_t color = 0x0400) {
    int i = 0;
    for (CellPos c : cells) {
        body.segments[i] = c;
        cell_at(c.column, c.row) = i == 0 ? cell_head : cell_body;
        ++i;
    }
    body.length = static_cast<int16_t>(i - 1);
    body.direction = direction;
    body.color = color;
}

inline void wall_at(std::initializer_list<CellPos> cells) {
    for (CellPos c : cells) cell_at(c.column, c.row) = cell_wall;
}
