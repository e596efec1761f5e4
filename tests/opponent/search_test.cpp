// The computer opponent: the snapshot, how the minimax search plays, and a
// plain step-by-step reference search that the fast one must agree with.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <string>
#include "bench/bench_positions.h"
#include "opponent/classic.h"

namespace {

// ---- A match position built by hand -------------------------------------

struct Position {
    CellCode arena[arena_cells];
    Body worm1, worm2;
    Body ball_bodies[ball_capacity];
    Body* ball_table[ball_capacity];
    int16_t ball_count;
};

Position position;

void clear_position() {
    std::memset(position.arena, cell_empty, sizeof position.arena);
    for (int j = 0; j < ball_capacity; j++) position.ball_table[j] = &position.ball_bodies[j];
    position.ball_count = 0;
}

CellCode& cell(int x, int y) { return position.arena[cell_index(x, y)]; }

// Segments head first; marks the arena the way the engine does.
void place(Body& body, std::initializer_list<CellPos> segments, Direction direction, bool mark = true) {
    body.length = static_cast<int16_t>(segments.size() - 1);
    body.direction = direction;
    int k = 0;
    for (CellPos p : segments) {
        body.segments[k] = p;
        if (mark) cell(p.column, p.row) = k == 0 ? cell_head : cell_body;
        k++;
    }
}

Body& add_ball() { return position.ball_bodies[position.ball_count++]; }

const Body* const position_worms[2] = {&position.worm1, &position.worm2};

struct Outcome {
    int16_t value;
    Direction chosen;
    uint64_t calls;
};

// The root search as choose_direction runs it, keeping the root's value too.
Outcome search(int16_t depth, Direction chosen_before = 0) {
    chosen_direction = chosen_before;
    take_snapshot(position.arena, position_worms, position.ball_table, position.ball_count, depth);
    uint64_t before = minimax_calls;
    int16_t value = minimax(depth, 0, 32767);
    return Outcome{value, chosen_direction, minimax_calls - before};
}

// Worm 1 moving in direction d at the root, against a fresh bound.
int16_t root_move_value(int16_t depth, Direction d) {
    take_snapshot(position.arena, position_worms, position.ball_table, position.ball_count, depth);
    const CellPos head = cell_position(search_snapshot.cells[0][depth]);
    Probe p = search_probe(d, head.column, head.row);
    EXPECT_TRUE(p.passable);
    return play_move(p.next.column, p.next.row, depth, 0, d, -32768);
}

// ---- The reference: each step read literally ----------------------------

namespace ref {

CellCode arena[arena_cells];
Body pool[body_pool_size];
int16_t body_count, depth;
uint64_t calls;
Direction chosen;
long stays, trims, eats, ball_turns, cut_before_first;

int16_t wrap(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void snapshot(const CellCode* from, const Body* const worms[2], Body* const* balls, int16_t ball_count,
              int16_t d) {
    for (int i = 0; i < arena_cells; i++) arena[i] = from[i];
    body_count = static_cast<int16_t>(ball_count + 2);
    depth = d;
    for (int b = 0; b < body_count; b++) {
        const Body& src = b < 2 ? *worms[b] : *balls[b - 2];
        pool[b].direction = src.direction;
        pool[b].length = src.length;
        for (int k = 0; k <= src.length; k++) pool[b].segments[d + k] = src.segments[k];
    }
}

CellCode& at(int x, int y) { return arena[x * 49 + y]; }

bool probe(int d, int x, int y, int& nx, int& ny) {
    nx = x;
    ny = y;
    if (d == 0) ny = (y + 48) % 49;
    if (d == 1) nx = (x + 1) % 80;
    if (d == 2) ny = (y + 1) % 49;
    if (d == 3) nx = (x + 79) % 80;
    CellCode c = at(nx, ny);
    return c == 0 || c == 234;
}

bool within_reach(int x, int y, int f) {
    bool any = false;
    for (int b = 2; b < body_count; b++) {
        int bx = pool[b].segments[f].column, by = pool[b].segments[f].row;
        int dx = bx > x ? bx - x : x - bx;
        if (dx > 40) dx = 80 - dx;
        int dy = by > y ? by - y : y - by;
        if (dy > 24) dy = 49 - dy;
        if (dx + dy <= 2 * f) any = true;
    }
    return any;
}

int16_t term(int d, int length) { return wrap((2 - d) * ((d % 2) * (length + 1))); }

int16_t minimax(int f, int b, int16_t bound);

int16_t play(int x, int y, int f, int b, int d, int16_t bound) {
    Body& p = pool[b];
    CellCode old = at(x, y);
    at(x, y) = 153;
    p.segments[f - 1].column = static_cast<int16_t>(x);
    p.segments[f - 1].row = static_cast<int16_t>(y);
    Direction saved = p.direction;
    p.direction = static_cast<Direction>(d);
    int trimmed = 0;
    while (p.length > 0 && p.segments[f + p.length - 1].column == p.segments[f + p.length].column &&
           p.segments[f + p.length - 1].row == p.segments[f + p.length].row) {
        p.length--;
        trimmed++;
    }
    trims += trimmed;
    CellPos tail = p.segments[f + p.length];
    if (old == 234) {
        p.length++;
        eats++;
    } else {
        at(tail.column, tail.row) = 0;
    }
    int16_t r = b == body_count - 1 ? minimax(f - 1, 0, bound) : minimax(f, b + 1, bound);
    p.length = static_cast<int16_t>(p.length + trimmed);
    if (old == 234)
        p.length--;
    else
        at(tail.column, tail.row) = 153;
    at(x, y) = old;
    p.direction = saved;
    return r;
}

int16_t worm(int f, int b, int16_t bound) {
    int x = pool[b].segments[f].column, y = pool[b].segments[f].row;
    bool far = !within_reach(x, y, f);
    int16_t best = b == 0 ? -32768 : 32767;
    int16_t value[4] = {};
    bool evaluated[4] = {};
    bool any = false;
    for (int d = 0; d < 4; d++) {
        int nx, ny;
        bool open = probe(d, x, y, nx, ny);
        bool room = b == 0 ? best < bound : best > bound;
        if (open && !room && !any) cut_before_first++;
        if (open && room) {
            value[d] = play(nx, ny, f, b, d, best);
            if (b == 0 ? value[d] > best : value[d] < best) best = value[d];
            evaluated[d] = true;
            any = true;
            if (far) break;
        }
    }
    if (b == 0 && f == depth && any) {
        for (int d = 3; d >= 0; d--)
            if (evaluated[d] && value[d] == best) chosen = static_cast<Direction>(d);
    }
    if (any) return best;
    stays++;
    return play(x, y, f, b, 0, best);
}

int16_t ball(int f, int b, int16_t bound) {
    int x = pool[b].segments[f].column, y = pool[b].segments[f].row;
    int d0 = pool[b].direction, length = pool[b].length;
    int nx, ny;
    if (probe(d0, x, y, nx, ny)) return wrap(play(nx, ny, f, b, d0, bound) + term(d0, length));
    int16_t best = bound;
    bool any = false;
    for (int d = 0; d < 4; d++) {
        if (!probe(d, x, y, nx, ny)) continue;
        int16_t v = wrap(play(nx, ny, f, b, d, best) + term(d, length));
        if (v < best) best = v;
        any = true;
        ball_turns++;
    }
    if (any) return best;
    stays++;
    return play(x, y, f, b, 0, best);
}

uint64_t budget = ~0ULL;  // a search past it is given up, its result void

int16_t minimax(int f, int b, int16_t bound) {
    calls++;
    if (f == 0 || calls > budget) return 0;
    return b < 2 ? worm(f, b, bound) : ball(f, b, bound);
}

}  // namespace ref

// ---- Random positions ---------------------------------------------------

using bench_positions::Rng;  // the bench positions' generator

bool open_code(CellCode c) { return c == cell_empty || c == cell_hard_sign; }

int region_columns = 80, region_rows = 49;  // where bodies start

// A body as a self-avoiding walk from a free cell, marked unless told not to.
void random_body(Rng& rng, Body& body, int max_length, bool mark) {
    int x = rng.below(region_columns), y = rng.below(region_rows);
    for (int tries = 0; tries < 50 && !open_code(cell(x, y)); tries++)
        x = rng.below(region_columns), y = rng.below(region_rows);
    int want = rng.below(max_length + 1);
    body.segments[0] = CellPos{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    body.length = 0;
    body.direction = static_cast<Direction>(rng.below(4));
    if (mark) cell(x, y) = cell_head;
    while (body.length < want) {
        int d = rng.below(4), nx = x, ny = y;
        bool found = false;
        for (int t = 0; t < 4 && !found; t++, d = (d + 1) % 4) {
            nx = d == 1 ? (x + 1) % 80 : d == 3 ? (x + 79) % 80 : x;
            ny = d == 2 ? (y + 1) % 49 : d == 0 ? (y + 48) % 49 : y;
            found = open_code(cell(nx, ny));
            for (int k = 0; k <= body.length && found; k++)
                found = !(body.segments[k].column == nx && body.segments[k].row == ny);
        }
        if (!found) break;
        x = nx;
        y = ny;
        body.length++;
        body.segments[body.length] = CellPos{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        if (mark) cell(x, y) = cell_body;
    }
}

// Crowded or open fields, marked or unmarked bodies (as in a match's first
// frame), balls stacked on one cell, hard signs to eat.
void random_position(Rng& rng) {
    clear_position();
    int walls = rng.chance(30) ? 0 : rng.below(45);
    int signs = rng.below(15);
    for (int i = 0; i < arena_cells; i++) {
        if (rng.chance(walls)) position.arena[i] = cell_wall;
        else if (rng.chance(signs)) position.arena[i] = cell_hard_sign;
    }
    bool local = rng.chance(60);  // everything near one spot, so that the worms are within reach
    region_columns = local ? 13 : 80;
    region_rows = local ? 13 : 49;
    if (local) {
        for (int i = 0; i < arena_cells; i++) {
            int x = i / 49, y = i % 49;
            if (x > 12 || y > 12) position.arena[i] = cell_wall;
        }
    }
    int max_length = rng.chance(20) ? 40 : 6;
    bool mark = !rng.chance(15);
    random_body(rng, position.worm1, max_length, mark);
    random_body(rng, position.worm2, max_length, mark);
    position.ball_count = static_cast<int16_t>(rng.chance(15) ? 0 : 1 + rng.below(rng.chance(50) ? 4 : 32));
    bool stacked = rng.chance(15);
    for (int j = 0; j < position.ball_count; j++) {
        Body& ball = position.ball_bodies[j];
        if (stacked) {
            ball.length = 0;
            ball.direction = 0;
            ball.segments[0] = position.ball_bodies[0].segments[0];
            if (j == 0) random_body(rng, ball, 0, false);
        } else {
            random_body(rng, ball, max_length / 2, mark);
        }
    }
}

// ---- Snapshot -----------------------------------------------------------

TEST(Snapshot, CopiesArenaAndShiftsBodiesByDepth) {
    for (int16_t depth : {0, 3, 20}) {
        clear_position();
        cell(5, 5) = cell_wall;
        cell(7, 1) = cell_hard_sign;
        place(position.worm1, {{10, 10}, {10, 11}, {11, 11}}, dir_up);
        place(position.worm2, {{30, 30}}, dir_left);
        place(add_ball(), {{79, 25}}, dir_up, false);
        place(add_ball(), {{79, 25}}, dir_down, false);
        const CellPos sentinel{77, 7};
        const CellIndex sentinel_cell = cell_index(sentinel.column, sentinel.row);
        search_snapshot.cells[3][depth + 1] = sentinel_cell;  // beyond a lone head
        take_snapshot(position.arena, position_worms, position.ball_table, position.ball_count, depth);
        const SearchSnapshot& s = search_snapshot;
        EXPECT_EQ(std::memcmp(s.search_arena, position.arena, arena_cells), 0);
        EXPECT_EQ(s.body_count, 4);
        EXPECT_EQ(s.cells[3][depth + 1], sentinel_cell);
        const Body* sources[4] = {&position.worm1, &position.worm2, &position.ball_bodies[0],
                                  &position.ball_bodies[1]};
        for (int b = 0; b < 4; b++) {
            EXPECT_EQ(s.lengths[b], sources[b]->length);
            EXPECT_EQ(s.directions[b], sources[b]->direction);
            for (int k = 0; k <= sources[b]->length; k++) {
                CellPos from = sources[b]->segments[k];
                EXPECT_EQ(s.cells[b][depth + k], cell_index(from.column, from.row));
            }
        }
    }
}

TEST(Snapshot, NoBallsCopiesOnlyTheWorms) {
    clear_position();
    place(position.worm1, {{1, 1}}, dir_up);
    place(position.worm2, {{2, 2}}, dir_up);
    search_snapshot.lengths[2] = 7;
    search_snapshot.cells[2][4] = 9;
    take_snapshot(position.arena, position_worms, position.ball_table, 0, 4);
    EXPECT_EQ(search_snapshot.body_count, 2);
    EXPECT_EQ(search_snapshot.lengths[2], 7);
    EXPECT_EQ(search_snapshot.cells[2][4], 9);
}

// ---- Rules of the search ------------------------------------------------

TEST(Search, DepthZeroSearchesNothingAndKeepsTheChoice) {
    clear_position();
    place(position.worm1, {{40, 20}}, dir_up);
    place(position.worm2, {{10, 20}}, dir_up);
    place(add_ball(), {{41, 20}}, dir_left);
    for (Direction before : {dir_up, dir_down, dir_left}) {
            chosen_direction = before;
        uint64_t calls = minimax_calls;
        EXPECT_EQ(choose_direction(position.arena, position_worms, position.ball_table, 1, 0), before);
        EXPECT_EQ(minimax_calls - calls, 1u);
    }
}

// Worm 1 at (20, 20) with its neighbours walled off one by one, and the first
// direction left open, the one it takes out of reach or among equal values.
struct FirstOpenCase {
    std::initializer_list<CellPos> blocked;
    Direction expected;
};
const FirstOpenCase first_open_cases[] = {
    {{}, dir_up},
    {{{20, 19}}, dir_right},
    {{{20, 19}, {21, 20}}, dir_down},
    {{{20, 19}, {21, 20}, {20, 21}}, dir_left},
};

// Without a ball in reach each worm plays only its first passable direction:
// one line of depth frames, one node per ply, plus the leaf.
TEST(Search, OutOfReachTakesFirstPassableDirectionAndSearchesOneLine) {
    for (const FirstOpenCase& c : first_open_cases) {
        for (int balls : {0, 2}) {
            clear_position();
            for (CellPos p : c.blocked) cell(p.column, p.row) = cell_wall;
            place(position.worm1, {{20, 20}}, dir_up);
            place(position.worm2, {{60, 5}}, dir_up);
            // Distance 7 from worm 1, more than 2 x 3; the second ball is farther.
            if (balls > 0) place(add_ball(), {{24, 23}}, dir_up);
            if (balls > 1) place(add_ball(), {{70, 40}}, dir_right);
            Outcome o = search(3, dir_left);
            EXPECT_EQ(o.chosen, c.expected) << "balls " << balls;
            EXPECT_EQ(o.calls, 3u * (2 + balls) + 1) << "balls " << balls;
        }
    }
}

TEST(Search, BallAtTwiceTheDepthIsWithinReach) {
    clear_position();
    place(position.worm1, {{20, 20}, {19, 20}}, dir_up);
    place(position.worm2, {{60, 5}}, dir_up);
    place(add_ball(), {{23, 23}}, dir_up);  // distance 6 = 2 x 3
    Outcome o = search(3);
    EXPECT_GT(o.calls, 3u * 3 + 1);
    // The measure wraps: 78 columns apart is 2, 47 rows apart is 2. Across the
    // half of the 49 rows, 24 and 25 rows apart both count as 24; across the
    // half of the 80 columns, 40 stays 40 and 41 counts as 39.
    take_snapshot(position.arena, position_worms, position.ball_table, 1, 1);
    struct Case {
        int16_t x, y, frames_left;
        bool within;
    } cases[] = {
        {0, 0, 2, true}, {0, 0, 1, false}, {78, 0, 1, true}, {40, 24, 20, false}, {38, 47, 20, true},
        {78, 23, 12, true}, {78, 22, 12, true}, {77, 23, 12, false}, {77, 22, 12, false},
        {37, 47, 20, true}, {37, 46, 20, true}, {38, 46, 20, false},
    };
    for (const Case& c : cases) {
        search_snapshot.cells[2][c.frames_left] = static_cast<uint16_t>(cell_index(78, 47));
        EXPECT_EQ(ball_within_reach(c.x, c.y, c.frames_left), c.within) << c.x << " " << c.y;
    }
}

// A ball of length 2 heading left, worm 1 beside the cell ahead of it: filling
// that cell turns the ball up or down (worth 0); anything else lets it step left.
TEST(Search, BlockingTheBallAheadIsWorthZeroAndTheRestMinusThree) {
    clear_position();
    place(position.worm1, {{48, 25}}, dir_up);
    place(position.worm2, {{5, 5}}, dir_up);
    place(add_ball(), {{50, 25}, {51, 25}, {52, 25}}, dir_left);
    EXPECT_EQ(root_move_value(1, dir_up), -3);
    EXPECT_EQ(root_move_value(1, dir_right), 0);
    EXPECT_EQ(root_move_value(1, dir_down), -3);
    EXPECT_EQ(root_move_value(1, dir_left), -3);
    Outcome o = search(1);
    EXPECT_EQ(o.value, 0);
    EXPECT_EQ(o.chosen, dir_right);
    EXPECT_EQ(choose_direction(position.arena, position_worms, position.ball_table, 1, 1), dir_right);
}

TEST(Search, EqualValuesGoToTheLowerDirection) {
    for (const FirstOpenCase& c : first_open_cases) {
        clear_position();
        for (CellPos p : c.blocked) cell(p.column, p.row) = cell_wall;
        place(position.worm1, {{20, 20}}, dir_up);
        place(position.worm2, {{60, 5}}, dir_up);
        place(add_ball(), {{22, 22}}, dir_down);  // within reach, every line worth 0
        Outcome o = search(2, dir_left);
        EXPECT_EQ(o.value, 0);
        EXPECT_EQ(o.chosen, c.expected);
        if (c.blocked.size() < 3) {
            EXPECT_GT(o.calls, 2u * 3 + 1) << "the other directions were searched too";
        }
    }
}

TEST(Search, WormWithNoWayOutStaysAndKeepsTheChoice) {
    clear_position();
    cell(20, 19) = cell_wall;
    cell(21, 20) = cell_wall;
    cell(20, 21) = cell_hard_sign;  // passable: not walled in yet
    place(position.worm1, {{20, 20}, {19, 20}}, dir_up);
    place(position.worm2, {{60, 5}}, dir_up);
    place(add_ball(), {{22, 22}}, dir_right);
    EXPECT_EQ(search(2, dir_left).chosen, dir_down);
    cell(20, 21) = cell_body;
    for (Direction before : {dir_up, dir_right, dir_left}) {
        Outcome o = search(2, before);
        EXPECT_EQ(o.chosen, before);
        EXPECT_GT(o.calls, 1u);
    }
}

TEST(Search, BallGoesStraightOnEvenWhenATurnIsWorseForWorm1) {
    clear_position();
    place(position.worm1, {{5, 40}}, dir_up);
    place(position.worm2, {{60, 5}}, dir_up);
    place(add_ball(), {{30, 20}}, dir_right);  // length 0: +1 a frame, anywhere on the field
    place(add_ball(), {{79, 10}, {78, 10}}, dir_right);  // across the edge: +2 a frame
    Outcome o = search(4);
    EXPECT_EQ(o.value, 4 * 1 + 4 * 2);
    EXPECT_EQ(o.calls, 4u * 4 + 1);
}

// A blocked ball takes the worst turn for worm 1, starting from the bound it
// was handed: at the root that is worm 2's 32767, so the turn's value counts.
TEST(Search, BlockedBallTakesTheWorstTurn) {
    clear_position();
    place(position.worm1, {{5, 40}}, dir_up);
    place(position.worm2, {{60, 5}}, dir_up);
    cell(31, 20) = cell_wall;
    place(add_ball(), {{30, 20}, {30, 21}}, dir_right);  // may turn up or left
    EXPECT_EQ(search(1).value, -2);
    cell(29, 20) = cell_wall;  // only up is left
    EXPECT_EQ(search(1).value, 0);
}

TEST(Search, EatingAHardSignLengthensTheBodyForTheRestOfTheLine) {
    struct Case {
        int16_t length;
        bool sign;
        int16_t value;
    } cases[] = {
        {0, false, 1 + 1},
        {0, true, 1 + 2},
        {1022, true, 1023 + 1024},  // no cap inside the search
    };
    for (const Case& c : cases) {
        clear_position();
        place(position.worm1, {{5, 40}}, dir_up);
        place(position.worm2, {{5, 10}}, dir_up);
        Body& ball = add_ball();
        ball.length = c.length;
        ball.direction = dir_right;
        for (int k = 0; k <= c.length; k++)  // unmarked, clear of the cells ahead
            ball.segments[k] = CellPos{static_cast<int16_t>(60 - k % 40), static_cast<int16_t>(25 - k / 40)};
        if (c.sign) cell(61, 25) = cell_hard_sign;
        EXPECT_EQ(search(2).value, c.value) << c.length;
        EXPECT_EQ(search_snapshot.lengths[2], c.length);
        EXPECT_EQ(search_snapshot.search_arena[cell_index(61, 25)], c.sign ? cell_hard_sign : cell_empty);
    }
}

// After a stay the ball heads up: here it is walled in for one frame, then the
// tails of two other balls move away; going on left would have been worth -1.
TEST(Search, StayTurnsTheBallUp) {
    clear_position();
    place(position.worm1, {{5, 40}}, dir_up);
    place(position.worm2, {{5, 10}}, dir_up);
    cell(51, 25) = cell_wall;
    cell(50, 26) = cell_wall;
    place(add_ball(), {{50, 25}}, dir_left);
    place(add_ball(), {{50, 23}, {50, 24}}, dir_up);
    place(add_ball(), {{48, 25}, {49, 25}}, dir_left);
    Outcome o = search(2);
    EXPECT_EQ(o.value, -2 - 2);  // only the third ball's two steps left count
    EXPECT_EQ(search_snapshot.directions[2], dir_left);
}

TEST(Search, WrappingValues) {
    EXPECT_EQ(ball_term(dir_up, 5), 0);
    EXPECT_EQ(ball_term(dir_down, 5), 0);
    EXPECT_EQ(ball_term(dir_right, 5), 6);
    EXPECT_EQ(ball_term(dir_left, 5), -6);
    // Thirty-two balls of length 600 heading right for two frames: 38464 wraps.
    clear_position();
    place(position.worm1, {{5, 40}}, dir_up);
    place(position.worm2, {{5, 45}}, dir_up);
    for (int j = 0; j < 32; j++) {
        Body& ball = add_ball();
        ball.length = 600;
        ball.direction = dir_right;
        for (int k = 0; k <= 600; k++)  // unmarked, folded back and forth behind the head
            ball.segments[k] = CellPos{static_cast<int16_t>(k == 0 ? 40 : 38 + k % 2), static_cast<int16_t>(j)};
    }
    EXPECT_EQ(search(2).value, 38464 - 65536);
}

TEST(Search, ProbeWrapsAtTheEdges) {
    clear_position();
    cell(79, 3) = cell_wall;
    cell(0, 48) = cell_hard_sign;
    take_snapshot(position.arena, position_worms, position.ball_table, 0, 1);
    Probe p = search_probe(dir_left, 0, 3);
    EXPECT_EQ(p.next.column, 79);
    EXPECT_FALSE(p.passable);
    p = search_probe(dir_up, 0, 0);
    EXPECT_EQ(p.next.row, 48);
    EXPECT_TRUE(p.passable);
    p = search_probe(dir_right, 79, 7);
    EXPECT_EQ(p.next.column, 0);
    p = search_probe(dir_down, 9, 48);
    EXPECT_EQ(p.next.row, 0);
    EXPECT_EQ(p.next.column, 9);
}

TEST(Controller, KeepsSettingsInRange) {
    clear_position();
    static Body ball_store[ball_capacity];
    for (int j = 0; j < ball_capacity; j++) balls[j] = &ball_store[j];
    std::memset(arena, cell_empty, sizeof arena);
    worm_1.length = 0;
    worm_1.direction = dir_up;
    worm_1.segments[0] = CellPos{59, 25};
    worm_2.length = 0;
    worm_2.direction = dir_up;
    worm_2.segments[0] = CellPos{19, 25};
    // Trains of balls heading right, front first, more than 40 cells from both
    // worms: nobody is ever within reach, and nothing is ever blocked.
    int j = 0;
    auto train = [&j](int row, int first, int count) {
        for (int i = count - 1; i >= 0; i--, j++) {
            ball_store[j].length = 0;
            ball_store[j].direction = dir_right;
            ball_store[j].segments[0] = CellPos{static_cast<int16_t>((first + i) % 80), static_cast<int16_t>(row)};
            arena[cell_index((first + i) % 80, row)] = cell_head;
        }
    };
    train(0, 36, 7);
    train(0, 76, 7);
    train(1, 36, 7);
    train(1, 76, 7);
    train(48, 37, 4);
    ASSERT_EQ(j, ball_capacity);
    struct Case {
        int16_t balls_amount, tree_depth;
        uint64_t calls;
    } cases[] = {
        {40, 99, 20 * 34 + 1},
        {32, 20, 20 * 34 + 1},
        {-4, 3, 3 * 2 + 1},
        {3, -1, 1},
    };
    for (const Case& c : cases) {
        settings.balls_amount = c.balls_amount;
        settings.tree_depth = c.tree_depth;
        chosen_direction = dir_left;
        uint64_t before = minimax_calls;
        Direction d = computer_controller();
        EXPECT_EQ(minimax_calls - before, c.calls) << c.balls_amount << " " << c.tree_depth;
        EXPECT_EQ(d, c.tree_depth > 0 ? dir_up : dir_left);
        EXPECT_EQ(settings.tree_depth, c.tree_depth) << "the settings themselves are not the controller's";
    }
}

// ---- The fast search against the reference ------------------------------

struct Stored {
    CellCode arena[arena_cells];
    int16_t length[body_pool_size];
    Direction direction[body_pool_size];
};

void expect_taken_back(const Stored& taken, int16_t depth, int16_t body_count, const Body* const sources[]) {
    const SearchSnapshot& s = search_snapshot;
    bool body_cell[arena_cells] = {};
    for (int b = 0; b < body_count; b++)
        for (int k = 0; k <= sources[b]->length; k++) body_cell[cell_index(sources[b]->segments[k].column, sources[b]->segments[k].row)] = true;
    for (int i = 0; i < arena_cells; i++) {
        if (s.search_arena[i] == taken.arena[i]) continue;
        ASSERT_TRUE(body_cell[i] && s.search_arena[i] == cell_head) << "cell " << i;
    }
    for (int b = 0; b < body_count; b++) {
        ASSERT_EQ(s.lengths[b], taken.length[b]) << b;
        ASSERT_EQ(s.directions[b], taken.direction[b]) << b;
        for (int k = 0; k <= taken.length[b]; k++) {
            CellPos from = sources[b]->segments[k];
            ASSERT_EQ(s.cells[b][depth + k], cell_index(from.column, from.row)) << b << " " << k;
        }
    }
}

int ref_neighbour(CellPos p, int d) {
    int nx, ny;
    ref::probe(d, p.column, p.row, nx, ny);
    return cell_index(nx, ny);
}

// Runs both searches on the current position; false when the reference
// gives up, too big for a unit test.
bool compare_with_reference(int16_t depth, Direction before, const char* what) {
    static Stored taken;
    const Body* sources[body_pool_size] = {&position.worm1, &position.worm2};
    for (int j = 0; j < position.ball_count; j++) sources[j + 2] = &position.ball_bodies[j];
    std::memcpy(taken.arena, position.arena, arena_cells);
    for (int b = 0; b < position.ball_count + 2; b++) {
        taken.length[b] = sources[b]->length;
        taken.direction[b] = sources[b]->direction;
    }
    ref::snapshot(position.arena, position_worms, position.ball_table, position.ball_count, depth);
    ref::calls = 0;
    ref::chosen = before;
    ref::budget = 2000000;
    int16_t want = ref::minimax(depth, 0, 32767);
    if (ref::calls > ref::budget) return false;

    Outcome got = search(depth, before);
    EXPECT_EQ(got.value, want) << what;
    EXPECT_EQ(got.chosen, ref::chosen) << what;
    EXPECT_EQ(got.calls, ref::calls) << what;
    EXPECT_EQ(std::memcmp(search_snapshot.search_arena, ref::arena, arena_cells), 0) << what;
    expect_taken_back(taken, depth, static_cast<int16_t>(position.ball_count + 2), sources);
    // Whenever worm 1 has a way out, it is sent along one (judged on the arena as taken).
    CellPos head = position.worm1.segments[0];
    bool way_out = false;
    for (Direction d = 0; d < 4; d++) way_out = way_out || open_code(position.arena[ref_neighbour(head, d)]);
    if (way_out) {
        EXPECT_TRUE(open_code(position.arena[ref_neighbour(head, got.chosen)])) << what;
    }
    return true;
}

TEST(Reference, RandomPositionsAgreeAndEveryMoveIsTakenBack) {
    Rng rng{20240611};
    const int rounds = 1500;
    long positions = 0;
    for (int round = 0; round < rounds && !HasFailure(); round++) {
        random_position(rng);
        int16_t depth = static_cast<int16_t>(1 + rng.below(position.ball_count > 8 ? 3 : 5));
        Direction before = static_cast<Direction>(rng.below(4));
        std::string what = "round " + std::to_string(round);
        if (compare_with_reference(depth, before, what.c_str())) positions++;
    }
    EXPECT_GT(positions, rounds * 9 / 10);
    // The positions must have exercised every rule, not only straight lines.
    EXPECT_GT(ref::stays, 1000);
    EXPECT_GT(ref::trims, 100);
    EXPECT_GT(ref::eats, 1000);
    EXPECT_GT(ref::ball_turns, 1000);
}

// Sixteen balls of 1024 cells heading left lose 16384 a frame, so two frames
// make exactly -32768. The last ball is blocked at the top frame: its first
// turn is worth -32768, and that becomes the bound of its second turn, under
// which worm 1 cannot pass the bound test even before its first direction,
// and stays. Worm 1 sits by a dead end, near a ball that it can never touch:
// staying and moving are worth the same but lead to different trees.
TEST(Reference, BoundOfMinus32768MakesWorm1Stay) {
    clear_position();
    cell(9, 19) = cell_wall;
    cell(10, 18) = cell_wall;
    place(position.worm1, {{10, 20}}, dir_up);
    place(position.worm2, {{60, 40}}, dir_up);
    for (int r = 17; r <= 25; r++) cell(11, r) = cell(13, r) = cell_wall;
    place(add_ball(), {{12, 18}}, dir_down);  // down a corridor: near worm 1, never in its way
    for (int j = 0; j < 16; j++) {
        Body& ball = add_ball();
        ball.length = 1023;
        ball.direction = dir_left;
        for (int k = 0; k <= 1023; k++)  // unmarked, folded back and forth behind the head
            ball.segments[k] = CellPos{static_cast<int16_t>(k == 0 ? 70 : 71 + k % 2), static_cast<int16_t>(j)};
    }
    cell(31, 30) = cell_wall;
    cell(29, 30) = cell_wall;
    place(add_ball(), {{30, 30}}, dir_right);  // turns up or down, both worth 0
    long cuts = ref::cut_before_first;
    ASSERT_TRUE(compare_with_reference(3, dir_left, "wrapped bound"));
    EXPECT_GT(ref::cut_before_first, cuts);
}

}  // namespace
