// Navigation aids: the first step of the shortest way to the nearest hard sign, and the
// way into the largest free area when a head's free neighbours lead into separate areas.
#pragma once
#include <cstdint>
#include "field/field.h"

typedef CellIndex NavCell;

constexpr int region_count = 4;

// Label map codes besides the visited labels. Each search first fills the map from the
// arena, so that its flood needs a single load and compare per neighbour.
// Route search: reached cells hold their distance + 1 (the start 1). Free cells not reached
// yet hold codes above every distance, so that test is one unsigned comparison.
constexpr uint16_t label_blocked = 0;        // a wall or body: never reached
constexpr uint16_t label_sign = 0xFFFE;      // a hard sign not reached yet
constexpr uint16_t label_unvisited = 0xFFFF; // a free cell not reached yet
// Dead-end analysis: 0 unvisited, 1..4 the region that claimed the cell, and:
constexpr uint16_t region_unvisited = 0;
constexpr uint16_t region_blocked = region_count + 1;

// Working storage of both aids, one program-wide instance; not re-entrant.
struct NavScratch {
    uint16_t label_map[arena_cells];        // indexed like the arena
    NavCell frontier[2][arena_cells];       // tables 1 and 2; a level never outgrows the arena
    int16_t current_frontier;               // 1 or 2: the table of the level being expanded
    int16_t current_last;                   // last index of that level, -1 for none
    int16_t region_matrix[region_count][region_count];  // sizes on the diagonal, meetings off it
    uint8_t region_grew[region_count];      // region claimed a cell in the last pass
    int16_t seed_last;                      // seeded regions minus one
};
extern NavScratch nav_scratch;

// Both aids read only the arena they are given.
// Direction of the first step towards the nearest hard sign from (column, row), or no_advice.
Direction hard_sign_route(const CellCode* arena, int16_t column, int16_t row);

// Direction into the largest free area next to the head at (column, row), keeping the given
// direction when it leads there too; no_advice when there is nothing to choose.
Direction dead_end_advice(const CellCode* arena, int16_t column, int16_t row,
                          Direction direction);

// Route flood step: a free cell not reached yet gets label level + 1 and is appended to the
// next level at `tail`. `signs` turns nonzero when that cell was a hard sign.
inline void route_visit(NavCell cell, uint16_t level, NavCell*& tail, uint16_t& signs) {
    uint16_t seen = nav_scratch.label_map[cell];
    if (seen < label_sign) return;
    signs |= uint16_t(~seen);  // 1 for label_sign, 0 for label_unvisited
    nav_scratch.label_map[cell] = uint16_t(level + 1);
    *tail++ = cell;
}

// Seeds region `region` (1..4) at a free cell: appended to the table at ++current_last.
void region_seed(const CellCode* arena, NavCell* table, NavCell cell, uint16_t region);

// Dead-end flood step from a cell of region `region` to one of its neighbours: an unvisited
// free cell is claimed and appended to the next level at `tail`. Otherwise the neighbour's
// code is noted in `touched` (bit 1..4: a region met, bit 5: blocked), to be recorded when
// the pass ends.
inline void region_visit(uint16_t region, NavCell neighbour, NavCell*& tail, int& claimed,
                         unsigned& touched) {
    uint16_t seen = nav_scratch.label_map[neighbour];
    if (seen != region_unvisited) {
        touched |= 1u << seen;
        return;
    }
    nav_scratch.label_map[neighbour] = region;
    *tail++ = neighbour;
    ++claimed;
}

// Region index 0..3 with the most cells; the lowest index wins a tie.
Direction largest_region();
