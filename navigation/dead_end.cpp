// Dead-end analysis: floods the areas behind a head's free neighbours all at once, one
// level per pass, until it knows whether they are one area and, if not, the largest.
#include "navigation/navigation.h"

static void fill_region_labels(const CellCode* arena) {
    for (int i = 0; i < arena_cells; ++i)
        nav_scratch.label_map[i] = uint16_t(!is_passable(arena[i]) * region_blocked);
}

void region_seed(const CellCode* arena, NavCell* table, NavCell cell, uint16_t region) {
    NavScratch& s = nav_scratch;
    if (!is_passable(arena[cell])) return;
    s.label_map[cell] = region;
    table[++s.current_last] = cell;
    ++s.region_matrix[region - 1][region - 1];
}

Direction largest_region() {
    Direction best = 0;
    for (Direction i = 1; i < region_count; ++i)
        if (nav_scratch.region_matrix[i][i] > nav_scratch.region_matrix[best][best]) best = i;
    return best;
}

// Records one pass: what each region claimed (16 bits per region index in `claims`) and
// which regions it touched (8 bits per region index in `touched`, bit r for region r).
static void record_pass(uint64_t claims, uint32_t touched) {
    NavScratch& s = nav_scratch;
    for (int i = 0; i < region_count; ++i) {
        int16_t claimed = int16_t((claims >> (16 * i)) & 0xFFFF);
        s.region_matrix[i][i] = int16_t(s.region_matrix[i][i] + claimed);
        s.region_grew[i] = claimed > 0;
        unsigned met = (touched >> (8 * i)) & 0xFF;
        for (int j = 0; j < region_count; ++j) {
            if (j != i && (met & (1u << (j + 1)))) {
                s.region_matrix[i][j] = 1;
                s.region_matrix[j][i] = 1;
            }
        }
    }
}

// Sizes of regions that have met gather in their lowest-numbered member; a chain of
// meetings may take more than one pass to arrive there.
static void merge_sizes() {
    int16_t (*m)[region_count] = nav_scratch.region_matrix;
    for (int i = 0; i < region_count - 1; ++i) {
        for (int j = i + 1; j < region_count; ++j) {
            if (m[i][j] == 1) {
                m[i][i] = int16_t(m[i][i] + m[j][j]);
                m[j][j] = 0;
            }
        }
    }
}

static int met_pairs() {
    int pairs = 0;
    for (int i = 0; i < region_count - 1; ++i)
        for (int j = i + 1; j < region_count; ++j) pairs += nav_scratch.region_matrix[i][j] == 1;
    return pairs;
}

// Can no later pass change which region is largest?
static bool largest_settled() {
    const NavScratch& s = nav_scratch;
    int growing = 0;
    Direction other[region_count];
    for (int i = 0; i < region_count; ++i)
        if (s.region_grew[i]) other[growing++] = Direction(i);
    if (growing != 1 && growing != 2) return false;
    Direction b = largest_region();
    if (!s.region_grew[b]) return false;
    if (growing == 1) return true;
    Direction o = other[0] == b ? other[1] : other[0];
    return s.region_matrix[o][b] == 1;
}

Direction dead_end_advice(const CellCode* arena, int16_t column, int16_t row,
                          Direction direction) {
    NavScratch& s = nav_scratch;
    const NavCell* around = neighbour_table.cell[cell_index(column, row)];
    int free_neighbours = 0;
    for (int d = 0; d < 4; ++d) free_neighbours += is_passable(arena[around[d]]);
    // One free neighbour leaves no choice; four leave no dead end to fear.
    if (free_neighbours < 2 || free_neighbours > 3) return no_advice;

    fill_region_labels(arena);
    for (auto& line : s.region_matrix)
        for (int16_t& entry : line) entry = 0;
    s.current_last = -1;
    region_seed(arena, s.frontier[0], around[dir_left], 4);
    region_seed(arena, s.frontier[0], around[dir_up], 1);
    region_seed(arena, s.frontier[0], around[dir_right], 2);
    region_seed(arena, s.frontier[0], around[dir_down], 3);
    s.seed_last = s.current_last;
    s.current_frontier = 1;

    bool stop = false, joined = false;
    while (!stop) {
        const NavCell* current = s.frontier[s.current_frontier - 1];
        NavCell* next = s.frontier[2 - s.current_frontier];
        NavCell* tail = next;
        // Per-region tallies packed into two words, so the flood keeps them in registers.
        uint64_t claims = 0;
        uint32_t touched = 0;
        int last = s.current_last;  // the table stores could alias it
        for (int i = 0; i <= last; ++i) {
            NavCell cell = current[i];
            uint16_t region = s.label_map[cell];
            const NavCell* near = neighbour_table.cell[cell];
            int claimed = 0;
            unsigned seen = 0;
            region_visit(region, near[dir_left], tail, claimed, seen);
            region_visit(region, near[dir_right], tail, claimed, seen);
            region_visit(region, near[dir_up], tail, claimed, seen);
            region_visit(region, near[dir_down], tail, claimed, seen);
            claims += uint64_t(claimed) << (16 * (region - 1));
            touched |= seen << (8 * (region - 1));
        }
        int next_count = int(tail - next);
        record_pass(claims, touched);
        merge_sizes();
        s.current_last = int16_t(next_count - 1);
        if (next_count == 0) stop = true;
        if (met_pairs() >= s.seed_last) stop = joined = true;
        if (largest_settled()) stop = true;
        s.current_frontier = int16_t(3 - s.current_frontier);
    }

    if (joined) return no_advice;
    Direction b = largest_region();
    if (direction >= 0 && direction < region_count && s.region_matrix[direction][b] > 0)
        return direction;
    return b;
}
