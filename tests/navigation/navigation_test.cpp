// The navigation aids: the orders and tie-breaks of both searches on small fixtures, and a
// randomized comparison of the fast floods against a plain reading of the same rules.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "navigation/navigation.h"

namespace {

CellCode arena[arena_cells];  // the field the aids are shown

void clear_arena() { std::memset(arena, cell_empty, sizeof arena); }
void put(int column, int row, CellCode code) { arena[cell_index(column, row)] = code; }

// ---------------------------------------------------------------------------------------
// Plain reading of both searches: (column, row) frontiers, arithmetic neighbours, labels
// cleared to 0. Its tables are sized to the arena, so any level fits.

struct Reference {
    // Zero means not yet reached. The route search stores the step count plus one, so the start
    // holds 1; the dead-end flood stores a region number from 1 to 4.
    uint16_t label[arena_cells];
    CellPos frontier[3][arena_cells];
    int16_t current_frontier, current_last, next_count;
    // The diagonal counts the cells of each region, and an off-diagonal 1 marks two regions that
    // have met. Row and column are the region number minus one, which is also the Direction value
    // of the side the region was seeded from.
    int16_t matrix[4][4];
    bool grew[4];
    // Number of open sides minus one, taken before the flood reuses current_last. The random test
    // reads it afterwards, to tell a flood that joined from one that never ran.
    int16_t seed_last;
} ref;

int max_level_size;  // largest level seen by the last reference route search

int at(CellPos p) { return cell_index(p.column, p.row); }
// Adding 79 rather than subtracting 1 keeps the operand of % non-negative: column 0 gives 79, the
// far edge. The row helper above() does the same with 48.
CellPos left_of(CellPos p) { return {int16_t((p.column + 79) % 80), p.row}; }
CellPos right_of(CellPos p) { return {int16_t((p.column + 1) % 80), p.row}; }
CellPos above(CellPos p) { return {p.column, int16_t((p.row + 48) % 49)}; }
CellPos below(CellPos p) { return {p.column, int16_t((p.row + 1) % 49)}; }

// Labelling at the moment of appending lets a cell enter a frontier just once, and the first cell
// to reach it fixes its place in the level. That order decides ties between equally near signs.
void ref_route_visit(CellPos p, int level, int table) {
    if (is_passable(arena[at(p)]) && ref.label[at(p)] == 0) {
        ref.label[at(p)] = uint16_t(level + 1);
        ref.frontier[table][ref.next_count++] = p;
    }
}

// Breadth-first flood from the start, then a walk back from the chosen sign along falling labels
// to the first step. Both the order of expansion and the order of the walk back are part of the
// answer, so neither may be rearranged without changing the expected directions.
Direction ref_route(int16_t column, int16_t row) {
    CellPos s = {column, row};
    std::memset(ref.label, 0, sizeof ref.label);
    ref.label[at(s)] = 1;
    ref.frontier[1][0] = s;
    ref.current_last = 0;
    ref.current_frontier = 1;
    int level = 1;
    bool found = false;
    CellPos target = s;
    max_level_size = 1;
    for (;;) {
        ref.next_count = 0;
        // The levels alternate between tables 1 and 2, so the one being read is never the one
        // being appended to.
        int other = 3 - ref.current_frontier;
        for (int i = 0; i <= ref.current_last; ++i) {
            CellPos c = ref.frontier[ref.current_frontier][i];
            ref_route_visit(left_of(c), level, other);
            ref_route_visit(above(c), level, other);
            ref_route_visit(right_of(c), level, other);
            ref_route_visit(below(c), level, other);
            // Finding a sign does not end the pass. The rest of the level is still examined and a
            // later sign replaces the target, so the last one in level order wins: with signs on
            // all four sides the order is left, above, right, below, and the answer is down.
            if (arena[at(c)] == cell_hard_sign) {
                target = c;
                found = true;
            }
        }
        ++level;
        ref.current_last = int16_t(ref.next_count - 1);
        if (ref.next_count > max_level_size) max_level_size = ref.next_count;
        if (ref.next_count == 0 || found) break;
        ref.current_frontier = int16_t(other);
    }
    if (!found) return no_advice;
    CellPos p = target;
    // Each step moves to the first neighbour, in the order above, below, left, right, whose label
    // is one lower, and stops on a cell labelled 2, right beside the start. For a sign at (11, 11)
    // and a start at (10, 10), the sign has label 3, the cell above it, (11, 10), has label 2, and
    // the answer is right.
    for (int lvl = ref.label[at(target)] - 1; lvl >= 2; --lvl) {
        CellPos around[4] = {above(p), below(p), left_of(p), right_of(p)};
        for (CellPos q : around) {
            if (ref.label[at(q)] == lvl) {
                p = q;
                break;
            }
        }
    }
    // The difference is taken modulo the arena size so that a step over the edge counts as one:
    // from column 79 to column 0 it is (0 - 79 + 80) % 80 = 1, to the right. If the start is
    // itself the target, both differences are 0 and the function falls through to no_advice.
    if ((p.column - s.column + 80) % 80 == 1) return dir_right;
    if ((p.column - s.column + 80) % 80 == 79) return dir_left;
    if ((p.row - s.row + 49) % 49 == 1) return dir_down;
    if ((p.row - s.row + 49) % 49 == 48) return dir_up;
    return no_advice;
}

void ref_region_seed(CellPos p, int region) {
    if (!is_passable(arena[at(p)])) return;
    ref.label[at(p)] = uint16_t(region);
    ref.frontier[1][++ref.current_last] = p;
    ++ref.matrix[region - 1][region - 1];
}

// Tries to extend the region of source into p. A free cell is claimed and counted; a cell of
// another region only records that the two have met. The mark is set to 1, not added up, because
// the merging arithmetic and the pair count both depend on it being 0 or 1.
void ref_region_visit(CellPos source, CellPos p, int table) {
    int a = ref.label[at(source)];
    if (!is_passable(arena[at(p)])) return;
    int b = ref.label[at(p)];
    if (b == a) return;
    if (b != 0) {
        ref.matrix[a - 1][b - 1] = 1;
        ref.matrix[b - 1][a - 1] = 1;
        return;
    }
    ref.label[at(p)] = uint16_t(a);
    ref.frontier[table][ref.next_count++] = p;
    ++ref.matrix[a - 1][a - 1];
    ref.grew[a - 1] = true;
}

int ref_largest() {
    int best = 0;
    // The strict comparison leaves a tie with the lower index, so up comes before right, down and
    // left.
    for (int i = 1; i < 4; ++i)
        if (ref.matrix[i][i] > ref.matrix[best][best]) best = i;
    return best;
}

// Floods outwards from the open neighbours of the centre, one region per side, until the regions
// have joined or the largest is settled. The direction d plays no part in the flood; it matters
// only in the choice at the end.
Direction ref_dead_end(int16_t column, int16_t row, Direction d) {
    CellPos c = {column, row};
    std::memset(ref.label, 0, sizeof ref.label);
    std::memset(ref.matrix, 0, sizeof ref.matrix);
    ref.current_last = -1;
    // Left is seeded first although it is region 4. The seeding order is the order of the first
    // frontier, and so decides which region claims a cell that two could reach in the same pass.
    ref_region_seed(left_of(c), 4);
    ref_region_seed(above(c), 1);
    ref_region_seed(right_of(c), 2);
    ref_region_seed(below(c), 3);
    ref.seed_last = ref.current_last;
    ref.current_frontier = 1;
    // Only two or three open sides are worth a flood here; none, one or all four give no advice at
    // once.
    if (ref.seed_last != 1 && ref.seed_last != 2) return no_advice;
    bool stop = false, joined = false;
    while (!stop) {
        ref.next_count = 0;
        for (bool& g : ref.grew) g = false;
        int other = 3 - ref.current_frontier;
        for (int i = 0; i <= ref.current_last; ++i) {
            CellPos p = ref.frontier[ref.current_frontier][i];
            ref_region_visit(p, left_of(p), other);
            ref_region_visit(p, right_of(p), other);
            ref_region_visit(p, above(p), other);
            ref_region_visit(p, below(p), other);
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = i + 1; j < 4; ++j) {
                // Folds the size of a region into the lower-numbered one it has met: sizes 4 and 2
                // with a mark of 1 become 6 and 0, while a mark of 0 changes nothing. The emptied
                // region goes on claiming cells under its own label, and the next pass folds those
                // in too.
                ref.matrix[i][i] = int16_t(ref.matrix[i][i] + ref.matrix[i][j] * ref.matrix[j][j]);
                ref.matrix[j][j] = int16_t(ref.matrix[j][j] * (1 - ref.matrix[i][j]));
            }
        }
        ref.current_last = int16_t(ref.next_count - 1);
        if (ref.next_count == 0) stop = true;
        int pairs = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 4; ++j) pairs += ref.matrix[i][j] == 1;
        // Two seeds are joined by one meeting and three by two different meetings, since any two
        // pairs out of three regions link them all. Every open side then leads to the same space
        // and there is nothing to choose.
        if (pairs >= ref.seed_last) stop = joined = true;
        int g = 0;
        for (bool flag : ref.grew) g += flag;
        // When one region alone still grows and is already the largest, no other can overtake it.
        // A smaller one growing alone must go on, as it may yet become the largest.
        if (g == 1) {
            int b = ref_largest();
            if (ref.grew[b]) stop = true;
        } else if (g == 2) {
            int b = ref_largest();
            int o = -1;
            for (int i = 0; i < 4; ++i)
                if (ref.grew[i] && i != b) o = i;
            if (ref.grew[b] && ref.matrix[o][b] == 1) stop = true;
        }
        ref.current_frontier = int16_t(other);
    }
    if (joined) return no_advice;
    int b = ref_largest();
    // The given direction stands if its region is the largest or has met it. The range test must
    // come first, because no_advice would index outside the matrix.
    if (d >= 0 && d <= 3 && ref.matrix[d][b] > 0) return d;
    return Direction(b);
}

// ---------------------------------------------------------------------------------------
// Nearest hard-sign route, from a head at (10, 10).

struct RouteCase {
    const char* name;
    std::vector<CellPos> signs;
    Direction answer;
};

// Each layout is also put to the reference, so that the model used in the random comparison is
// itself held to answers worked out by hand.
TEST(HardSignRoute, TiesFollowTheOrderOfReachingAndTheWalkBack) {
    const RouteCase cases[] = {
        {"left and right", {{9, 10}, {11, 10}}, dir_right},
        {"above and below", {{10, 9}, {10, 11}}, dir_down},
        {"all four", {{9, 10}, {10, 9}, {11, 10}, {10, 11}}, dir_down},
        {"down right", {{11, 11}}, dir_right},
        {"up right", {{11, 9}}, dir_right},
        {"up left", {{9, 9}}, dir_left},
        {"down left", {{9, 11}}, dir_left},
        {"straight down", {{10, 14}}, dir_down},
        {"straight up", {{10, 6}}, dir_up},
        {"nearer one wins", {{10, 14}, {13, 10}}, dir_right},
        // Two steps away the level runs (8,10) (9,9) (9,11) (10,8) (11,9) (12,10) (11,11)
        // (10,12): the later sign is the target.
        {"two away, left and right", {{8, 10}, {12, 10}}, dir_right},
        {"two away, right and below", {{12, 10}, {10, 12}}, dir_down},
        {"two away, above after down left", {{10, 8}, {9, 11}}, dir_up},
        {"none", {}, no_advice},
    };
    for (const RouteCase& c : cases) {
        clear_arena();
        put(10, 10, cell_head);
        for (CellPos p : c.signs) put(p.column, p.row, cell_hard_sign);
        EXPECT_EQ(hard_sign_route(arena, 10, 10), c.answer) << c.name;
        EXPECT_EQ(ref_route(10, 10), c.answer) << c.name << " (reference)";
    }
}

TEST(HardSignRoute, WrapsAtTheEdges) {
    clear_arena();
    put(0, 10, cell_head);
    put(79, 10, cell_hard_sign);
    EXPECT_EQ(hard_sign_route(arena, 0, 10), dir_left);
    clear_arena();
    put(5, 48, cell_head);
    put(5, 0, cell_hard_sign);
    EXPECT_EQ(hard_sign_route(arena, 5, 48), dir_down);
    clear_arena();
    put(79, 0, cell_head);
    put(0, 48, cell_hard_sign);  // diagonal across the corner: the row step is taken last
    EXPECT_EQ(hard_sign_route(arena, 79, 0), dir_right);
}

// The search ends in its first pass with the start as target, so the signs right beside it are not
// considered.
TEST(HardSignRoute, StartOnAHardSignAdvisesNothing) {
    clear_arena();
    put(10, 10, cell_hard_sign);
    put(11, 10, cell_hard_sign);
    put(10, 11, cell_hard_sign);
    EXPECT_EQ(hard_sign_route(arena, 10, 10), no_advice);
}

TEST(HardSignRoute, SignsClosedOffAreUnreachable) {
    clear_arena();
    put(10, 10, cell_head);
    put(9, 10, cell_body);
    put(11, 10, cell_wall);
    put(10, 9, cell_wall);
    put(10, 11, cell_body);
    put(30, 30, cell_hard_sign);
    EXPECT_EQ(hard_sign_route(arena, 10, 10), no_advice);
    // A free start cell is expanded like the head would be.
    clear_arena();
    put(20, 20, cell_hard_sign);
    for (int column = 15; column <= 25; ++column) {
        put(column, 15, cell_wall);
        put(column, 25, cell_wall);
    }
    for (int row = 15; row <= 25; ++row) {
        put(15, row, cell_wall);
        put(25, row, cell_wall);
    }
    EXPECT_EQ(hard_sign_route(arena, 10, 10), no_advice);
    EXPECT_EQ(hard_sign_route(arena, 20, 17), dir_down);
}

TEST(HardSignRoute, GoesAroundAWallNeverIntoIt) {
    clear_arena();
    put(10, 10, cell_head);
    put(11, 10, cell_wall);
    put(12, 10, cell_hard_sign);
    // The ways above and below are equally long. The walk back from (12, 10) tries above first,
    // passes (12, 9), (11, 9) and (10, 9), and so answers up.
    EXPECT_EQ(hard_sign_route(arena, 10, 10), dir_up);
    // With the way above closed too, the walk back has to go below.
    put(10, 9, cell_body);
    EXPECT_EQ(hard_sign_route(arena, 10, 10), dir_down);
}

// ---------------------------------------------------------------------------------------
// Dead-end advice, for a head at (10, 10) with its neck at (9, 10).

void head_with_neck() {
    clear_arena();
    put(10, 10, cell_head);
    put(9, 10, cell_body);
}

void walls(std::initializer_list<CellPos> cells) {
    for (CellPos p : cells) put(p.column, p.row, cell_wall);
}

// The pocket holds three cells: (10, 9), (10, 8) and (11, 8). In the third pass only the
// right-hand region still grows, and it is the largest, so even a given up is replaced by right.
void pocket_above() {
    head_with_neck();
    walls({{9, 7}, {10, 7}, {11, 7}, {12, 7}, {9, 8}, {12, 8}, {9, 9}, {11, 9}, {12, 9}, {10, 11}});
}

// Up and right meet in the first pass at (11, 9), while the two-cell pocket below stays apart.
// Their joint size is kept under up, so up is the answer except when right was given, which is
// kept because it has met up.
void pocket_below() {
    head_with_neck();
    walls({{9, 11}, {11, 11}, {9, 12}, {11, 12}, {10, 13}});
}

void two_equal_pockets() {
    head_with_neck();
    walls({{11, 10}, {9, 9}, {11, 9}, {9, 8}, {11, 8}, {10, 7}, {9, 11}, {11, 11}, {9, 12},
           {11, 12}, {10, 13}});
}

struct DeadEndCase {
    const char* name;
    void (*build)();
    // The entries are in the order of the given array in the test, which uses one index for both.
    Direction answers[5];  // given up, right, down, left, no_advice
};

TEST(DeadEndAdvice, AnswersForEveryGivenDirection) {
    const Direction given[5] = {dir_up, dir_right, dir_down, dir_left, no_advice};
    const Direction n = no_advice;
    const DeadEndCase cases[] = {
        {"open arena", head_with_neck, {n, n, n, n, n}},
        {"lone head", [] { clear_arena(); put(10, 10, cell_head); }, {n, n, n, n, n}},
        {"corridor", [] { head_with_neck(); walls({{10, 9}, {10, 11}}); }, {n, n, n, n, n}},
        // The neck's side (left) has no region, so left is always replaced.
        {"pocket above", pocket_above, {1, 1, 1, 1, 1}},
        {"pocket below", pocket_below, {0, 1, 0, 0, 0}},
        {"two equal pockets", two_equal_pockets, {0, 0, 0, 0, 0}},
    };
    for (const DeadEndCase& c : cases) {
        c.build();
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(dead_end_advice(arena, 10, 10, given[k]), c.answers[k])
                << c.name << ", given " << given[k];
            EXPECT_EQ(ref_dead_end(10, 10, given[k]), c.answers[k])
                << c.name << ", given " << given[k] << " (reference)";
        }
    }
}

TEST(DeadEndAdvice, LargestRegionPrefersTheLowerIndexOnATie) {
    std::memset(nav_scratch.region_matrix, 0, sizeof nav_scratch.region_matrix);
    nav_scratch.region_matrix[1][1] = 7;
    nav_scratch.region_matrix[3][3] = 7;
    EXPECT_EQ(largest_region(), dir_right);
    nav_scratch.region_matrix[2][2] = 8;
    EXPECT_EQ(largest_region(), dir_down);
}

TEST(DeadEndAdvice, FreeCentreIsFloodedThrough) {
    // No head at the centre: the pocket above now drains through it into the open.
    pocket_above();
    put(10, 10, cell_empty);
    // The upper region claims the centre first, and the right-hand one then meets it there. With
    // two seeds that single meeting joins everything.
    EXPECT_EQ(dead_end_advice(arena, 10, 10, dir_up), no_advice);
    EXPECT_EQ(ref_dead_end(10, 10, dir_up), no_advice);
}

// ---------------------------------------------------------------------------------------
// Table capacity: a level can hold every free cell but the start (the walls of an arena
// cannot make one anywhere near that large, so the steps are driven directly).

TEST(FrontierTables, ALevelOfEveryCellFitsWithoutTouchingTheOtherTable) {
    for (uint16_t& label : nav_scratch.label_map) label = label_unvisited;
    // The filler lies beyond any cell number, so a write past the end of table 0 into this table
    // would show.
    for (NavCell& entry : nav_scratch.frontier[1]) entry = 0xBEEF;
    NavCell start = NavCell(cell_index(10, 10));
    nav_scratch.label_map[start] = 1;
    NavCell* tail = nav_scratch.frontier[0];
    uint16_t signs = 0;
    for (int cell = 0; cell < arena_cells; ++cell) route_visit(NavCell(cell), 1, tail, signs);
    // The start was labelled beforehand and is skipped, so one entry fewer than the number of
    // cells is appended. Cells are visited in rising order, which puts the highest number in the
    // last entry.
    EXPECT_EQ(tail - nav_scratch.frontier[0], arena_cells - 1);
    EXPECT_EQ(nav_scratch.frontier[0][arena_cells - 2], arena_cells - 1);
    for (NavCell entry : nav_scratch.frontier[1]) ASSERT_EQ(entry, 0xBEEF);
    EXPECT_EQ(signs, 0);

    // The dead-end flood appends every region's cells to one table in a pass.
    for (uint16_t& label : nav_scratch.label_map) label = region_unvisited;
    for (NavCell& entry : nav_scratch.frontier[0]) entry = 0xBEEF;
    tail = nav_scratch.frontier[1];
    int claimed = 0;
    unsigned touched = 0;
    for (int cell = 0; cell < arena_cells; ++cell)
        region_visit(uint16_t(1 + cell % 4), NavCell(cell), tail, claimed, touched);
    EXPECT_EQ(tail - nav_scratch.frontier[1], arena_cells);
    EXPECT_EQ(claimed, arena_cells);
    for (NavCell entry : nav_scratch.frontier[0]) ASSERT_EQ(entry, 0xBEEF);
}

// ---------------------------------------------------------------------------------------
// The fast floods against the reference, on random arenas.

void random_arena(std::mt19937& rng) {
    clear_arena();
    std::uniform_int_distribution<int> column_of(0, arena_columns - 1), row_of(0, arena_rows - 1);
    // The length runs from 0 to 25. At 24 the upper and lower bars leave row 24 open; at 25 they
    // meet there and close the middle columns from top to bottom.
    int wall_length = int(rng() % 26);
    for (int column = 35; column <= 44; ++column) {
        for (int r = 0; r < wall_length; ++r) {
            put(column, r, cell_wall);
            put(column, 48 - r, cell_wall);
        }
    }
    // Short wall runs and body chains; density varies from open fields to mazes of pockets.
    int runs = int(rng() % 400);
    for (int i = 0; i < runs; ++i) {
        int column = column_of(rng), row = row_of(rng);
        int length = 1 + int(rng() % 10);
        Direction d = Direction(rng() % 4);
        CellCode code = rng() % 3 ? cell_wall : cell_body;
        if (code == cell_body) put(column, row, cell_head);
        for (int k = 0; k < length; ++k) {
            // A body chain goes straight or turns by one quarter, never back on itself: from up
            // (0) the sum is 3, 4 or 5, which modulo 4 gives left, up or right.
            if (code == cell_body) d = Direction((d + int(rng() % 3) + 3) % 4);
            if (d == dir_up) row = (row + 48) % 49;
            if (d == dir_right) column = (column + 1) % 80;
            if (d == dir_down) row = (row + 1) % 49;
            if (d == dir_left) column = (column + 79) % 80;
            if (arena[cell_index(column, row)] == cell_empty) put(column, row, code);
        }
    }
    int signs = int(rng() % 40);
    for (int i = 0; i < signs; ++i) put(column_of(rng), row_of(rng), cell_hard_sign);
}

TEST(NavigationAgainstReference, RandomArenas) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> column_of(0, arena_columns - 1), row_of(0, arena_rows - 1);
    const Direction given[5] = {dir_up, dir_right, dir_down, dir_left, no_advice};
    int routes = 0, advised = 0, joined = 0;
    for (int a = 0; a < 400; ++a) {
        random_arena(rng);
        for (int k = 0; k < 60; ++k) {
            int16_t column = int16_t(column_of(rng)), row = int16_t(row_of(rng));
            // Three starts in four get a head; the others use whatever the cell holds, be it free,
            // wall or sign. The heads stay, so the arena fills up a little over its 60 starts.
            if (rng() % 4) put(column, row, cell_head);
            Direction route = ref_route(column, row);
            ASSERT_EQ(hard_sign_route(arena, column, row), route)
                << "arena " << a << ", start " << column << "," << row;
            routes += route != no_advice;
            for (Direction d : given) {
                Direction advice = ref_dead_end(column, row, d);
                ASSERT_EQ(dead_end_advice(arena, column, row, d), advice)
                    << "arena " << a << ", centre " << column << "," << row << ", given " << d;
                advised += advice != no_advice;
                // With two or three open sides the reference gives no advice only when the regions
                // joined, so this leaves out the starts turned away for their number of open
                // sides. Each start counts five times, once per given direction.
                joined += advice == no_advice && ref.seed_last >= 1 && ref.seed_last <= 2;
            }
        }
    }
    // The arenas must exercise every outcome, not just the easy ones.
    EXPECT_GT(routes, 5000);
    EXPECT_GT(advised, 5000);
    EXPECT_GT(joined, 5000);
}

}  // namespace
