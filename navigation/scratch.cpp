// The navigation aids' shared storage and the neighbour table, built at compile time.
#include "navigation/navigation.h"

NavScratch nav_scratch;

static constexpr NeighbourTable make_neighbour_table() {
    NeighbourTable table{};
    for (int column = 0; column < arena_columns; ++column) {
        for (int row = 0; row < arena_rows; ++row) {
            NavCell* around = table.cell[column * arena_rows + row];
            around[dir_up] = NavCell(column * arena_rows + (row + arena_rows - 1) % arena_rows);
            around[dir_right] = NavCell((column + 1) % arena_columns * arena_rows + row);
            around[dir_down] = NavCell(column * arena_rows + (row + 1) % arena_rows);
            around[dir_left] =
                NavCell((column + arena_columns - 1) % arena_columns * arena_rows + row);
        }
    }
    return table;
}

const NeighbourTable neighbour_table = make_neighbour_table();
