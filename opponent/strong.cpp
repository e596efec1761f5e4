// The strong computer: an iteratively deepened alpha-beta search of whole
// frames, with a table of positions already searched, that judges the goals
// scored on the way and the balls' prospects at its horizon, and stops when
// its share of the frame is used up on the console's clock.
#include <cmath>
#include <cstring>
#include "opponent/coin.h"
#include "opponent/opponent.h"

namespace {

constexpr int32_t value_infinite = coin_infinite;
constexpr int32_t goal_weight = 256;       // one point scored
constexpr int32_t heading_weight = 128;    // a point of a ball on its way to a goal, at the far end
constexpr int32_t distance_weight = 3;     // a cell between a worm and the ball it should reach
constexpr int32_t stuck_weight = 96;       // a worm with no free cell beside its head
constexpr int32_t length_weight = 12;      // a worm's segment: the more it covers, the more it turns
constexpr int32_t guard_weight = 40;       // a worm's segment just past the goal line in its open rows (active balls)
constexpr int32_t side_weight = 64;        // a point of an active ball just before the goal line, on its side
constexpr int strong_shift = max_tree_depth;  // the snapshot's shift: iterations run from here down

enum Bound : uint8_t { bound_exact = 1, bound_lower = 2, bound_upper = 3 };

constexpr uint64_t table_mask = strong_table_size - 1;

// Keys of the position on the snapshot, relative to the root (whose key is 0):
// the cells taken or given up by bodies, the hard signs eaten, every body's
// head and direction, and whose ply it is.
struct Keys {
    uint64_t cell[arena_cells];
    uint64_t sign[arena_cells];
    uint64_t body[body_pool_size];
    uint64_t direction[body_pool_size][4];
    uint64_t turn[2];
};

uint64_t mix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

Keys make_keys() {
    Keys k{};
    uint64_t state = 0x5A17A4E;
    for (uint64_t& c : k.cell) c = mix(state);
    for (uint64_t& c : k.sign) c = mix(state);
    for (uint64_t& c : k.body) c = mix(state) | 1;
    for (auto& row : k.direction)
        for (uint64_t& c : row) c = mix(state);
    k.turn[0] = mix(state);
    k.turn[1] = mix(state);
    return k;
}

const Keys keys = make_keys();

inline uint64_t head_key(int b, int cell) { return keys.cell[cell] * keys.body[b]; }

// The search under way: all of it program-wide, nothing allocated per node.
struct Search {
    uint64_t hash;
    int leaf;                 // the snapshot index at which this iteration's lines end
    bool active_balls;
    bool moves_second;  // no ply for the other worm in the first frame
    bool lane_right[arena_rows], lane_left[arena_rows];  // rows where the goal line is open
    // Steps from each cell to its nearest hard sign and to the next nearest,
    // and their cells: when a line of the search eats the nearest, an active
    // ball turns for the next one, as the engine's ball does.
    uint16_t sign_distance[2][arena_cells];
    CellIndex sign_cell[2][arena_cells];
    // Bit w: a cell where worm w's body bars the other's goals and not its own
    // (worm 1 just right of the line, worm 2 just left of it, in open rows).
    uint8_t guard_zone[arena_cells];
    int guards[2];  // worm w's cells in its zone
    uint64_t first_node, next_check, next_listen;  // on strong_calls
    long double start, deadline;
    bool stopped, given_up;
};

Search run;

constexpr uint16_t far_away = 0xFFFF;

inline int neighbour(int cell, int direction) { return neighbour_table.cell[cell][direction]; }
inline bool open_at(int cell) { return is_passable(search_snapshot.search_arena[cell]); }

// Steps from a cell to the nearest hard sign not eaten on the line searched,
// and its cell; far_away when both signs nearest to it are eaten.
inline uint16_t steps_to_sign(int cell, int& target) {
    const CellCode* a = search_snapshot.search_arena;
    for (int k = 0; k < 2; k++) {
        const uint16_t steps = run.sign_distance[k][cell];
        if (steps == far_away) return far_away;
        const int sign = run.sign_cell[k][cell];
        if (a[sign] == cell_hard_sign) {
            target = sign;
            return steps;
        }
    }
    return far_away;
}

// Every so many nodes: the clock against the deadline, and now and then the
// program's listener. The next look comes after half the nodes that the pace
// so far leaves until the deadline, so that the search stops close to it.
__attribute__((noinline, cold)) void check_clock() {
    if (strong_calls >= run.next_listen) {
        run.next_listen = strong_calls + strong_listen_nodes;
        if (search_listener && search_listener()) {
            run.stopped = run.given_up = true;
            return;
        }
    }
    const long double now = think_clock();
    if (now >= run.deadline) {
        run.stopped = true;
        return;
    }
    uint64_t interval = strong_check_interval;
    const long double spent = now - run.start;
    const uint64_t done = strong_calls - run.first_node;
    if (spent > 0 && done > 0) {
        const long double left = (run.deadline - now) * static_cast<long double>(done) / spent / 2;
        if (left < static_cast<long double>(interval))
            interval = left < strong_check_least ? strong_check_least : static_cast<uint64_t>(left);
    }
    run.next_check = strong_calls + interval;
    if (run.next_check > run.next_listen) run.next_check = run.next_listen;
}

inline void count_node() {
    if (++strong_calls >= run.next_check) check_clock();
}

struct Move {
    CellIndex cell, tail;
    int16_t length;
    CellCode old;
    Direction direction;
    uint64_t hash;
    int guards;  // the mover's, if a worm
};

// Body b moves onto cell (a neighbour of its head, or the head itself when it
// cannot move): the new head goes one segment below the current one, the tail
// is given up unless a hard sign is eaten.
inline Move make_move(int cell, int frames_left, int b, Direction direction) {
    SearchSnapshot& s = search_snapshot;
    CellIndex* seg = s.cells[b] + frames_left;
    Move m{static_cast<CellIndex>(cell), 0, s.lengths[b], s.search_arena[cell], s.directions[b], run.hash,
           b < 2 ? run.guards[b] : 0};
    const uint8_t zone = b < 2 ? static_cast<uint8_t>(1u << b) : 0;
    if (m.old != cell_head && (run.guard_zone[cell] & zone)) run.guards[b]++;
    uint64_t h = run.hash ^ head_key(b, seg[0]) ^ head_key(b, cell) ^ keys.direction[b][s.directions[b]] ^
                 keys.direction[b][direction];
    if (m.old != cell_head) h ^= keys.cell[cell];
    if (m.old == cell_hard_sign) h ^= keys.sign[cell];
    s.search_arena[cell] = cell_head;
    s.directions[b] = direction;
    seg[-1] = static_cast<CellIndex>(cell);
    int kept = m.length;
    while (kept > 0 && seg[kept - 1] == seg[kept]) kept--;
    m.tail = seg[kept];
    if (m.old == cell_hard_sign) {
        s.lengths[b] = static_cast<int16_t>(kept + 1);
    } else {
        s.lengths[b] = static_cast<int16_t>(kept);
        s.search_arena[m.tail] = cell_empty;
        h ^= keys.cell[m.tail];
        if (run.guard_zone[m.tail] & zone) run.guards[b]--;
    }
    run.hash = h;
    return m;
}

inline void undo_move(int b, const Move& m) {
    SearchSnapshot& s = search_snapshot;
    s.lengths[b] = m.length;
    if (m.old != cell_hard_sign) s.search_arena[m.tail] = cell_head;
    s.search_arena[m.cell] = m.old;
    s.directions[b] = m.direction;
    run.hash = m.hash;
    if (b < 2) run.guards[b] = m.guards;
}

// How sure an active ball is to score when its way to a sign so many steps
// off crosses the goal line so many columns away, as heading_weight at most:
// a sign falls at random as one is eaten (about 0.3 a frame), and one that
// falls nearer to the ball than its own (2k * k cells for k steps) turns it.
constexpr int most_sign_steps = arena_columns + arena_rows + 1;
constexpr double signs_eaten_per_frame = 0.3;

struct SureTable {
    int16_t value[most_sign_steps + 1][arena_columns / 2 + 2];
};

SureTable make_sure_table() {
    SureTable t{};
    const double c = signs_eaten_per_frame * 2.0 / 3.0 / arena_cells;
    for (int steps = 0; steps <= most_sign_steps; steps++)
        for (int to_line = 0; to_line < arena_columns / 2 + 2; to_line++) {
            const double a = steps, r = steps - to_line < 0 ? 0 : steps - to_line;
            t.value[steps][to_line] = static_cast<int16_t>(heading_weight * std::exp(-c * (a * a * a - r * r * r)) + 0.5);
        }
    return t;
}

const SureTable sure = make_sure_table();

inline int column_of(int cell) { return position_table.cell[cell].column; }
inline int row_of(int cell) { return position_table.cell[cell].row; }

// The shorter way round between two columns (or rows) delta apart.
inline int wrapped(int delta, int period) {
    if (delta < 0) delta = -delta;
    return delta > period / 2 ? period - delta : delta;
}

// Steps from one cell to another on the wrapping field, walls not counted.
inline int distance(int from, int to) {
    return wrapped(column_of(from) - column_of(to), arena_columns) + wrapped(row_of(from) - row_of(to), arena_rows);
}

// What a ball on its way to a goal is worth to worm 1, the nearer the surer;
// the sign says for whom. A passive ball heads straight for the goal line on
// an open row; an active one heads for its hard sign across the line.
inline int32_t heading_value(int cell, Direction d, int worth) {
    int column = column_of(cell), row = row_of(cell);
    if (run.active_balls) {
        // An active ball turns every frame for its nearest hard sign: what
        // counts is whether its way there crosses the goal line, and how sure
        // it is to get that far. Once that sign is eaten on the line
        // searched, where it goes is not known.
        int target = 0;
        const uint16_t steps = steps_to_sign(cell, target);
        if (steps == far_away) return 0;
        int dx = column_of(target) - column;
        if (dx > arena_columns / 2) dx -= arena_columns;
        if (dx < -arena_columns / 2) dx += arena_columns;
        const int way = steps > most_sign_steps ? most_sign_steps : steps;
        int to_right = (goal_column_right - column + arena_columns) % arena_columns;
        int to_left = (column - goal_column_left + arena_columns) % arena_columns;
        if (dx > 0 && to_right > 0 && to_right <= dx) return worth * sure.value[way][to_right];
        if (dx < 0 && to_left > 0 && to_left <= -dx) return -worth * sure.value[way][to_left];
        return 0;
    }
    if (d == dir_right && run.lane_right[row]) {
        int steps = (goal_column_right - column + arena_columns - 1) % arena_columns + 1;
        return worth * (heading_weight + heading_weight * (arena_columns - steps) / arena_columns);
    }
    if (d == dir_left && run.lane_left[row]) {
        int steps = (column - goal_column_left + arena_columns - 1) % arena_columns + 1;
        return -worth * (heading_weight + heading_weight * (arena_columns - steps) / arena_columns);
    }
    return 0;
}

// Frames until a worm's head can stand in the way of a passive ball going
// straight on: where its path and the worm meet first, going round the field
// again when the ball passes before the worm gets there. A worm beside or
// behind a ball never catches it at the same pace; meeting it head on takes
// half the way.
inline int frames_to_meet(int worm, int ball, Direction d) {
    const bool along_row = d == dir_right || d == dir_left;
    const int period = along_row ? arena_columns : arena_rows;
    int ahead, across;  // steps along the ball's way to the worm's column or row, and across it
    if (along_row) {
        ahead = d == dir_right ? column_of(worm) - column_of(ball) : column_of(ball) - column_of(worm);
        across = wrapped(row_of(worm) - row_of(ball), arena_rows);
    } else {
        ahead = d == dir_down ? row_of(worm) - row_of(ball) : row_of(ball) - row_of(worm);
        across = wrapped(column_of(worm) - column_of(ball), arena_columns);
    }
    if (ahead < 0) ahead += period;
    if (across > ahead) ahead += period;
    return (across + ahead + 1) / 2;
}

// Where an active ball is, for worm 1: left of the line it may yet cross it
// heading right, right of it heading left, the likelier the nearer the line,
// since it wanders from sign to sign and the field's edges wrap the other way.
inline int32_t side_value(int cell, int worth) {
    const int column = column_of(cell);
    if (column <= goal_column_left) return worth * side_weight * column / goal_column_left;
    return -worth * side_weight * (arena_columns - 1 - column) / goal_column_left;
}

inline int free_beside(int cell) {
    int count = 0;
    for (int d = 0; d < 4; d++) count += open_at(neighbour(cell, d));
    return count;
}

// The position at the horizon, for worm 1: the balls' prospects (and sides,
// if active), how far each worm is from a ball it could turn its way (nothing
// when every ball already goes its way: a worm is not the worse for having
// nothing left to turn), whether a worm is shut in, and the worms' lengths.
int32_t evaluate() {
    const SearchSnapshot& s = search_snapshot;
    const int at = run.leaf;
    int32_t value = 0;
    int worm_1 = s.cells[0][at], worm_2 = s.cells[1][at];
    constexpr int none = arena_columns + arena_rows;
    int nearest_1 = none, nearest_2 = none;
    for (int b = 2; b < s.body_count; b++) {
        int head = s.cells[b][at];
        int32_t prospect = heading_value(head, s.directions[b], s.lengths[b] + 1);
        value += prospect;
        const Direction way = s.directions[b];
        if (run.active_balls) value += side_value(head, s.lengths[b] + 1);
        if (prospect <= 0) {
            int d = run.active_balls ? distance(worm_1, head) : frames_to_meet(worm_1, head, way);
            if (d < nearest_1) nearest_1 = d;
        }
        if (prospect >= 0) {
            int d = run.active_balls ? distance(worm_2, head) : frames_to_meet(worm_2, head, way);
            if (d < nearest_2) nearest_2 = d;
        }
    }
    if (nearest_1 < none) value -= distance_weight * nearest_1;
    if (nearest_2 < none) value += distance_weight * nearest_2;
    if (free_beside(worm_1) == 0) value -= stuck_weight;
    if (free_beside(worm_2) == 0) value += stuck_weight;
    value += length_weight * (s.lengths[0] - s.lengths[1]);
    // Active balls find their way round a worm, and the cells of one that
    // bars the line count; passive balls turn off it at random, and there the
    // guard cost more goals than it barred.
    if (run.active_balls) value += guard_weight * (run.guards[0] - run.guards[1]);
    return value;
}

int32_t worm_node(int frames_left, int worm, int32_t alpha, int32_t beta);
int32_t ball_node(int frames_left, int b, int32_t alpha, int32_t beta);

// The ply after body b's move: the next body, the next frame's worm 1, or the horizon.
inline int32_t next_ply(int frames_left, int b, int32_t alpha, int32_t beta) {
    if (b == 0 && !(run.moves_second && frames_left == strong_shift)) return worm_node(frames_left, 1, alpha, beta);
    if (b == 0) b = 1;  // the other worm has moved this frame already
    if (b + 1 < search_snapshot.body_count) return ball_node(frames_left, b + 1, alpha, beta);
    if (frames_left - 1 == run.leaf) return evaluate();
    return worm_node(frames_left - 1, 0, alpha, beta);
}

// What a ball's move scores as the engine credits it: its head on the goal
// line heading that player's way.
inline int32_t goal_value(int b, int cell, Direction d) {
    int column = column_of(cell);
    int worth = search_snapshot.lengths[b] + 1;
    if (column == goal_column_right && d == dir_right) return worth * goal_weight;
    if (column == goal_column_left && d == dir_left) return -worth * goal_weight;
    return 0;
}

int32_t ball_move(int frames_left, int b, int cell, Direction d, int32_t alpha, int32_t beta) {
    Move m = make_move(cell, frames_left, b, d);
    int32_t goal = cell == m.tail && m.old == cell_head ? 0 : goal_value(b, cell, d);
    int32_t value = goal + next_ply(frames_left, b, alpha - goal, beta - goal);
    undo_move(b, m);
    return value;
}

int32_t coin_node(int frames_left, int b, int cell_1, Direction d_1, int cell_2, Direction d_2, int32_t alpha,
                  int32_t beta) {
    auto turn = [&](int which, int32_t low, int32_t high) {
        return which == 0 ? ball_move(frames_left, b, cell_1, d_1, low, high)
                          : ball_move(frames_left, b, cell_2, d_2, low, high);
    };
    return coin_mean(turn, run.stopped, alpha, beta);
}

// Where an active ball goes: the free neighbour nearest a hard sign, in the
// engine's order of preference when it is alone or none leads to a sign. Of
// neighbours as near, a step along the row goes first: the engine's way back
// from the sign takes the steps up and down first, so the ball's first step
// is along the row whenever a shortest way starts so.
inline int active_way(int head) {
    static constexpr Direction nearest_first[4] = {dir_right, dir_left, dir_down, dir_up};
    static constexpr Direction preference[4] = {dir_down, dir_right, dir_left, dir_up};
    int nearest = -1, free_count = 0;
    unsigned open = 0;
    uint16_t best = far_away;
    for (Direction d : nearest_first) {
        int next = neighbour(head, d);
        if (!open_at(next)) continue;
        ++free_count;
        open |= 1u << d;
        int target = 0;
        const uint16_t steps = steps_to_sign(next, target);
        if (steps < best) {
            best = steps;
            nearest = d;
        }
    }
    if (free_count >= 2 && nearest >= 0) return nearest;
    for (Direction d : preference)
        if (open & (1u << d)) return d;
    return -1;
}

// A ball's ply: straight on, or as the engine turns it when blocked; when
// both sides are free the engine tosses a coin, and the search takes the
// mean of the two.
int32_t ball_node(int frames_left, int b, int32_t alpha, int32_t beta) {
    count_node();
    const SearchSnapshot& s = search_snapshot;
    int head = s.cells[b][frames_left];
    Direction d = s.directions[b];
    if (run.active_balls) {
        int way = active_way(head);
        if (way < 0) return ball_move(frames_left, b, head, d, alpha, beta);
        return ball_move(frames_left, b, neighbour(head, way), static_cast<Direction>(way), alpha, beta);
    }
    int ahead = neighbour(head, d);
    if (open_at(ahead)) return ball_move(frames_left, b, ahead, d, alpha, beta);
    Direction left = static_cast<Direction>((d + 3) % 4), right = static_cast<Direction>((d + 1) % 4);
    int to_left = neighbour(head, left), to_right = neighbour(head, right);
    bool open_left = open_at(to_left), open_right = open_at(to_right);
    if (open_left && open_right) return coin_node(frames_left, b, to_left, left, to_right, right, alpha, beta);
    if (open_left) return ball_move(frames_left, b, to_left, left, alpha, beta);
    if (open_right) return ball_move(frames_left, b, to_right, right, alpha, beta);
    Direction back = static_cast<Direction>((d + 2) % 4);
    int behind = neighbour(head, back);
    if (open_at(behind)) return ball_move(frames_left, b, behind, back, alpha, beta);
    return ball_move(frames_left, b, head, d, alpha, beta);  // shut in: it loses its tail
}

inline StrongEntry& entry_of(uint64_t key) { return strong_table[key & table_mask]; }

// A worm's ply: worm 0 (worm 1) maximises, worm 1 (worm 2) minimises. The
// move the table remembers goes first, then straight on, then the rest.
int32_t worm_node(int frames_left, int worm, int32_t alpha, int32_t beta) {
    count_node();
    if (run.stopped) return 0;
    const SearchSnapshot& s = search_snapshot;
    const int depth = frames_left - run.leaf;
    const uint64_t key = run.hash ^ keys.turn[worm];
    StrongEntry& e = entry_of(key);
    int first = -1;
    if (e.key == key && e.generation == strong_generation) {
        first = e.move;
        if (e.depth >= depth) {
            if (e.bound == bound_exact) return e.value;
            if (e.bound == bound_lower && e.value >= beta) return e.value;
            if (e.bound == bound_upper && e.value <= alpha) return e.value;
        }
    }
    int head = s.cells[worm][frames_left];
    int order[4], count = 0;
    if (first >= 0 && open_at(neighbour(head, first))) order[count++] = first;
    int straight = s.directions[worm];
    if (straight != first && open_at(neighbour(head, straight))) order[count++] = straight;
    for (int d = 0; d < 4; d++)
        if (d != first && d != straight && open_at(neighbour(head, d))) order[count++] = d;
    if (count == 0) {
        Move m = make_move(head, frames_left, worm, s.directions[worm]);
        int32_t value = next_ply(frames_left, worm, alpha, beta);
        undo_move(worm, m);
        return value;
    }
    const int32_t alpha_in = alpha, beta_in = beta;
    int32_t best = worm == 0 ? -value_infinite : value_infinite;
    int best_move = order[0];
    for (int i = 0; i < count; i++) {
        int d = order[i];
        Move m = make_move(neighbour(head, d), frames_left, worm, static_cast<Direction>(d));
        int32_t value = next_ply(frames_left, worm, alpha, beta);
        undo_move(worm, m);
        if (run.stopped) return 0;
        if (worm == 0 ? value > best : value < best) {
            best = value;
            best_move = d;
        }
        if (worm == 0) {
            if (best > alpha) alpha = best;
        } else if (best < beta) {
            beta = best;
        }
        if (alpha >= beta) break;
    }
    StrongEntry& slot = entry_of(key);
    slot.key = key;
    slot.generation = strong_generation;
    slot.value = best;
    slot.depth = static_cast<uint8_t>(depth);
    slot.move = static_cast<uint8_t>(best_move);
    slot.bound = best <= alpha_in ? bound_upper : best >= beta_in ? bound_lower : bound_exact;
    return best;
}

// The rows where a ball heading that way reaches the goal line: no wall
// between the wall block's edge and it.
void find_lanes() {
    const CellCode* a = search_snapshot.search_arena;
    for (int row = 0; row < arena_rows; row++) {
        bool right = true, left = true;
        for (int column = wall_first_column; column <= goal_column_right; column++)
            right = right && a[cell_index(column, row)] != cell_wall;
        for (int column = goal_column_left; column <= wall_last_column; column++)
            left = left && a[cell_index(column, row)] != cell_wall;
        run.lane_right[row] = right;
        run.lane_left[row] = left;
    }
}

// Where each worm's body bars the other's goals: worm 1 in the columns right
// of the line up to the wall block's edge, where a ball heading left must pass
// before it scores, worm 2 left of it; and how many cells each holds now.
void find_guard_zones() {
    const SearchSnapshot& s = search_snapshot;
    for (int c = 0; c < arena_cells; c++) {
        int column = column_of(c), row = row_of(c);
        uint8_t zone = 0;
        if (column > goal_column_right && column <= wall_last_column && run.lane_left[row]) zone |= 1;
        if (column < goal_column_left && column >= wall_first_column && run.lane_right[row]) zone |= 2;
        run.guard_zone[c] = zone;
    }
    for (int w = 0; w < 2; w++) {
        run.guards[w] = 0;
        for (int k = 0; k <= s.lengths[w]; k++)
            run.guards[w] += (run.guard_zone[s.cells[w][strong_shift + k]] >> w) & 1;
    }
}

// Steps from every cell to its two nearest hard signs, as the field stands:
// one search from all the signs at once in which a cell takes the first two
// different signs that reach it; only free cells pass a sign's way on, but a
// body's cell learns its distance too (a ball's head at the start).
void measure_sign_distances() {
    const CellCode* a = search_snapshot.search_arena;
    static CellIndex frontier[2 * arena_cells], source[2 * arena_cells];
    static uint8_t labels[arena_cells];
    int head = 0, tail = 0;
    for (int c = 0; c < arena_cells; c++) {
        run.sign_distance[0][c] = run.sign_distance[1][c] = far_away;
        labels[c] = 0;
        if (a[c] == cell_hard_sign) {
            run.sign_distance[0][c] = 0;
            run.sign_cell[0][c] = static_cast<CellIndex>(c);
            labels[c] = 1;
            frontier[tail] = source[tail] = static_cast<CellIndex>(c);
            tail++;
        }
    }
    while (head < tail) {
        const int c = frontier[head], from = source[head];
        head++;
        const uint16_t steps = run.sign_distance[labels[c] == 2 && run.sign_cell[1][c] == from][c];
        for (int d = 0; d < 4; d++) {
            const int n = neighbour(c, d);
            if (labels[n] == 2 || a[n] == cell_wall || (labels[n] == 1 && run.sign_cell[0][n] == from)) continue;
            const int k = labels[n]++;
            run.sign_distance[k][n] = static_cast<uint16_t>(steps + 1);
            run.sign_cell[k][n] = static_cast<CellIndex>(from);
            if (is_passable(a[n])) {
                frontier[tail] = static_cast<CellIndex>(n);
                source[tail] = static_cast<CellIndex>(from);
                tail++;
            }
        }
    }
}

}  // namespace

Direction strong_direction(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                           int16_t ball_count, long double think_seconds) {
    const long double start = think_clock();
    take_snapshot(arena, worms, balls, ball_count, strong_shift);
    strong_generation++;
    run.hash = 0;
    run.active_balls = settings.active_ball;
    run.first_node = strong_calls;
    run.next_check = strong_calls + strong_check_interval;
    run.next_listen = strong_calls + strong_listen_nodes;
    run.start = start;
    // A margin for the look that comes late and for the way out of the search.
    run.deadline = start + think_seconds * (1 - strong_margin_share);
    run.stopped = run.given_up = false;
    find_lanes();
    find_guard_zones();
    // With active balls the search did worse so (fewer wins as worm 2 in
    // the tournament): there the other worm keeps its first step.
    run.moves_second = strong_moves_second && !run.active_balls;
    if (run.moves_second) {
        // The other worm stands still for the first frame: its body at the
        // next frame is its body now.
        CellIndex* other = search_snapshot.cells[1] + strong_shift;
        std::memmove(other - 1, other, sizeof(CellIndex) * (search_snapshot.lengths[1] + 1));
    }
    if (run.active_balls) measure_sign_distances();
    strong_report = StrongReport{0, 0, 0};

    const SearchSnapshot& s = search_snapshot;
    const int head = s.cells[0][strong_shift];
    const Direction straight = worms[0]->direction;
    int order[4], count = 0;
    if (open_at(neighbour(head, straight))) order[count++] = straight;
    for (int d = 0; d < 4; d++)
        if (d != straight && open_at(neighbour(head, d))) order[count++] = d;
    if (count == 0) return straight;  // shut in: the engine takes its tail
    Direction chosen = static_cast<Direction>(order[0]);
    if (count > 1) {
        uint64_t last_nodes = 0;  // of the iteration before
        for (int depth = 1; depth <= strong_shift; depth++) {
            run.leaf = strong_shift - depth;
            int32_t alpha = -value_infinite;
            int best = -1;
            const uint64_t iteration_start = strong_calls;
            uint64_t first_nodes = 0;
            for (int i = 0; i < count; i++) {
                Move m = make_move(neighbour(head, order[i]), strong_shift, 0, static_cast<Direction>(order[i]));
                int32_t value = next_ply(strong_shift, 0, alpha, value_infinite);
                undo_move(0, m);
                if (i == 0) first_nodes = strong_calls - iteration_start;
                if (run.stopped) break;
                if (best < 0 || value > alpha) {
                    alpha = value;
                    best = i;
                }
            }
            if (run.given_up) {
                take_snapshot(arena, worms, balls, ball_count, strong_shift);
                strong_report.nodes = strong_calls - run.first_node;
                return frame_given_up;
            }
            if (best >= 0) {
                // A move searched to the end at this depth: the best first next time.
                int move = order[best];
                for (int i = best; i > 0; i--) order[i] = order[i - 1];
                order[0] = move;
                chosen = static_cast<Direction>(move);
            }
            if (run.stopped) break;
            strong_report.depth = depth;
            // The next iteration gives nothing unless its first move, the best
            // so far, is searched to the end: it is not begun when that move,
            // grown as the last iteration grew on the one before, cannot end
            // before the deadline at the pace so far.
            const uint64_t nodes = strong_calls - iteration_start;
            long double growth = last_nodes > 0 ? static_cast<long double>(nodes) / last_nodes : 4;
            if (growth < 1.5L) growth = 1.5L;
            if (growth > 16) growth = 16;
            last_nodes = nodes;
            const long double now = think_clock();
            const long double spent = now - start;
            const long double pace = spent > 0 ? static_cast<long double>(strong_calls - run.first_node) / spent : 0;
            if (pace <= 0 || first_nodes * growth > (run.deadline - now) * pace) break;
        }
    }
    strong_report.nodes = strong_calls - run.first_node;
    strong_report.seconds = think_clock() - start;
    return chosen;
}

Direction strong_controller() {
    int16_t ball_count = settings.balls_amount;
    if (ball_count < 0) ball_count = 0;
    if (ball_count > ball_capacity) ball_count = ball_capacity;
    const Body* worms[2] = {&worm_1, &worm_2};
    return strong_direction(arena, worms, balls, ball_count, strong_think_seconds(settings.speed));
}

long double strong_think_seconds(int16_t speed) {
    if (strong_think_ms > 0) return strong_think_ms / 1000.0L;
    return strong_think_percent / 100.0L / (speed > 0 ? speed : 1);
}

Direction opponent_controller() {
    return opponent_kind == opponent_strong ? strong_controller() : computer_controller();
}
