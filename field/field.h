// The field at the bottom of everything: cell codes, the arena's size, positions,
// directions, the neighbour table and the characters the field is drawn with.
// Header only; it links nothing.
#pragma once
#include <cstdint>

typedef uint8_t CellCode;
constexpr CellCode cell_empty = 0;
constexpr CellCode cell_wall = 90;
constexpr CellCode cell_head = 153;
constexpr CellCode cell_body = 174;
constexpr CellCode cell_hard_sign = 234;

inline bool is_passable(CellCode code) { return code == cell_empty || code == cell_hard_sign; }

constexpr int arena_columns = 80;
constexpr int arena_rows = 49;
constexpr int arena_cells = arena_columns * arena_rows;  // 3920

struct CellPos {
    int16_t column;
    int16_t row;
};

typedef int16_t Direction;
constexpr Direction dir_up = 0, dir_right = 1, dir_down = 2, dir_left = 3;
constexpr Direction no_advice = 5;

// A cell named by its arena index, column * arena_rows + row.
typedef uint16_t CellIndex;

constexpr int cell_index(int column, int row) { return column * arena_rows + row; }

// The column and row of an arena index, computed. Where it is asked for often
// (the search's reach test, once per ball per worm ply), the table below is
// faster: the division by 49 cost the search about 5% a node with 8 to 32 balls.
constexpr CellPos cell_position(unsigned cell) {
    return CellPos{static_cast<int16_t>(cell / arena_rows), static_cast<int16_t>(cell % arena_rows)};
}

// The column and row of every arena index.
struct PositionTable {
    CellPos cell[arena_cells];
};

constexpr PositionTable make_position_table() {
    PositionTable table{};
    for (unsigned cell = 0; cell < unsigned(arena_cells); ++cell) table.cell[cell] = cell_position(cell);
    return table;
}

inline constexpr PositionTable position_table = make_position_table();

// The four neighbours of every cell, by Direction, wrapping at the edges.
struct NeighbourTable {
    CellIndex cell[arena_cells][4];
};

constexpr NeighbourTable make_neighbour_table() {
    NeighbourTable table{};
    for (int column = 0; column < arena_columns; ++column) {
        for (int row = 0; row < arena_rows; ++row) {
            CellIndex* around = table.cell[cell_index(column, row)];
            around[dir_up] = CellIndex(cell_index(column, (row + arena_rows - 1) % arena_rows));
            around[dir_right] = CellIndex(cell_index((column + 1) % arena_columns, row));
            around[dir_down] = CellIndex(cell_index(column, (row + 1) % arena_rows));
            around[dir_left] =
                CellIndex(cell_index((column + arena_columns - 1) % arena_columns, row));
        }
    }
    return table;
}

inline constexpr NeighbourTable neighbour_table = make_neighbour_table();

// Characters of the field (code page 866).
constexpr uint8_t char_head = 2;
constexpr uint8_t char_wall = 219;
constexpr uint8_t char_hard_sign = 234;
constexpr uint8_t char_vertical = 186, char_down_left = 187, char_up_left = 188;
constexpr uint8_t char_up_right = 200, char_down_right = 201, char_horizontal = 205;
