// The search snapshot: the copy of the match that each search starts from.
#include <cstring>
#include "opponent/opponent.h"

// Segment k of a match body goes to segment depth + k, so that every move of
// the search writes one new head below the current one instead of shifting.
void take_snapshot(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                   int16_t ball_count, int16_t depth) {
    SearchSnapshot& s = search_snapshot;
    std::memcpy(s.search_arena, arena, sizeof s.search_arena);
    s.body_count = static_cast<int16_t>(ball_count + 2);
    s.depth = depth;
    for (int b = 0; b < s.body_count; b++) {
        const Body& from = b < 2 ? *worms[b] : *balls[b - 2];
        s.lengths[b] = from.length;
        s.directions[b] = from.direction;
        CellIndex* cells = s.cells[b] + depth;
        for (int k = 0; k <= from.length; k++)
            cells[k] = static_cast<CellIndex>(cell_index(from.segments[k].column, from.segments[k].row));
    }
}
