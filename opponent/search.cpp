// The minimax search of the computer opponent and its controller. Worm 1
// maximises the balls' progress to the right, worm 2 minimises it, and each
// ball goes straight on or, when blocked, turns the way worst for worm 1.
#include <cstring>
#include "opponent/opponent.h"

namespace {

constexpr int16_t value_min = -32768, value_max = 32767;

// Neighbours by cell index, so that the search never takes a remainder.
struct CellTables {
    uint16_t next[4][arena_cells];
    CellPos pos[arena_cells];
};

constexpr int cell_at(int column, int row) { return column * arena_rows + row; }

constexpr CellTables build_tables() {
    CellTables t{};
    for (int column = 0; column < arena_columns; column++) {
        for (int row = 0; row < arena_rows; row++) {
            int cell = cell_at(column, row);
            t.pos[cell] = CellPos{static_cast<int16_t>(column), static_cast<int16_t>(row)};
            t.next[dir_up][cell] = static_cast<uint16_t>(cell_at(column, (row + 48) % 49));
            t.next[dir_right][cell] = static_cast<uint16_t>(cell_at((column + 1) % 80, row));
            t.next[dir_down][cell] = static_cast<uint16_t>(cell_at(column, (row + 1) % 49));
            t.next[dir_left][cell] = static_cast<uint16_t>(cell_at((column + 79) % 80, row));
        }
    }
    return t;
}

constexpr CellTables tables = build_tables();

inline int16_t wrap(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

inline bool open_cell(CellCode code) { return code == cell_empty || code == cell_hard_sign; }

inline int term(int direction, int length) { return (2 - direction) * ((direction & 1) * (length + 1)); }

bool reach(int x, int y, int frames_left) {
    const SearchSnapshot& s = search_snapshot;
    int limit = 2 * frames_left;
    for (int j = 2; j < s.body_count; j++) {
        CellPos head = tables.pos[s.cells[j][frames_left]];
        int dx = head.column - x;
        if (dx < 0) dx = -dx;
        if (dx > 40) dx = 80 - dx;
        int dy = head.row - y;
        if (dy < 0) dy = -dy;
        if (dy > 24) dy = 49 - dy;
        if (dx + dy <= limit) return true;
    }
    return false;
}

// Whether each worm was out of reach one frame up the current line. Worm and
// balls move at most one cell a frame and the reach shrinks by two, so a worm
// out of reach stays out of reach down the line and needs no second look.
// Cleared at every entry from outside, where there is no line above.
bool far_above_1[max_tree_depth + 2], far_above_2[max_tree_depth + 2];

void forget_lines() {
    std::memset(far_above_1, 0, sizeof far_above_1);
    std::memset(far_above_2, 0, sizeof far_above_2);
}

int16_t worm_1_ply(int head, int frames_left, int16_t bound);
int16_t worm_2_ply(int head, int frames_left, int16_t bound);
int16_t ball_run(int frames_left, int first, int16_t bound);

// Worm 1's ply at the start of the next frame, or the leaf below the last one.
inline int16_t next_frame(int frames_left, int16_t bound) {
    minimax_calls++;
    if (frames_left == 1) return 0;  // the leaf: worth nothing, not worth a call
    return worm_1_ply(search_snapshot.cells[0][frames_left - 1], frames_left - 1, bound);
}

// The ply after body b's move: the next body, or worm 1 of the next frame.
inline int16_t next_ply(int frames_left, int body_index, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    if (body_index != s.body_count - 1) {
        minimax_calls++;
        if (body_index == 0) return worm_2_ply(s.cells[1][frames_left], frames_left, bound);
        return ball_run(frames_left, body_index + 1, bound);
    }
    return next_frame(frames_left, bound);
}

// One body's move onto a cell next to its head (or onto the head itself, the
// stay move), the search below it, and the move taken back.
inline __attribute__((always_inline)) int16_t play(int cell, int frames_left, int body_index,
                                                   Direction direction, int16_t bound) {
    SearchSnapshot& s = search_snapshot;
    uint16_t* seg = s.cells[body_index] + frames_left;  // seg[0] is the current head
    CellCode old = s.search_arena[cell];
    s.search_arena[cell] = cell_head;
    seg[-1] = static_cast<uint16_t>(cell);
    Direction saved = s.directions[body_index];
    s.directions[body_index] = direction;
    int length = s.lengths[body_index];
    // A stay move leaves a repeated pair that is dropped when it reaches the tail.
    int kept = length;
    while (kept > 0 && seg[kept - 1] == seg[kept]) kept--;
    int tail = seg[kept];
    bool eats = old == cell_hard_sign;
    if (eats) {
        s.lengths[body_index] = static_cast<int16_t>(kept + 1);
    } else {
        s.lengths[body_index] = static_cast<int16_t>(kept);
        s.search_arena[tail] = cell_empty;
    }
    int16_t result = next_ply(frames_left, body_index, bound);
    s.lengths[body_index] = static_cast<int16_t>(length);
    if (!eats) s.search_arena[tail] = cell_head;
    s.search_arena[cell] = old;
    s.directions[body_index] = saved;
    return result;
}

// The passable neighbours of a cell as bits 0..3, read without a branch. A
// sibling's search can only close cells (a tail comes back as a head), never
// open one, so a direction from this mask is looked at again before it is played.
inline unsigned open_mask(int head) {
    const CellCode* a = search_snapshot.search_arena;
    unsigned mask = 0;
    for (int d = 0; d < 4; d++) mask |= static_cast<unsigned>(open_cell(a[tables.next[d][head]])) << d;
    return mask;
}

int16_t worm_1_ply(int head, int frames_left, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    CellPos at = tables.pos[head];
    bool far = far_above_1[frames_left + 1] || !reach(at.column, at.row, frames_left);
    far_above_1[frames_left] = far;
    int16_t best = value_min;
    unsigned mask = open_mask(head);
    if (mask == 0 || !(best < bound)) return play(head, frames_left, 0, dir_up, best);
    bool root = frames_left == s.depth;
    int d = __builtin_ctz(mask);
    // The first direction sets best and the choice whatever its value.
    best = play(tables.next[d][head], frames_left, 0, static_cast<Direction>(d), best);
    if (root) chosen_direction = static_cast<Direction>(d);
    if (far) return best;
    for (mask &= mask - 1; mask != 0 && best < bound; mask &= mask - 1) {
        d = __builtin_ctz(mask);
        int next = tables.next[d][head];
        if (!open_cell(s.search_arena[next])) continue;
        int16_t value = play(next, frames_left, 0, static_cast<Direction>(d), best);
        if (value > best) {
            best = value;
            if (root) chosen_direction = static_cast<Direction>(d);
        }
    }
    return best;
}

int16_t worm_2_ply(int head, int frames_left, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    CellPos at = tables.pos[head];
    bool far = far_above_2[frames_left + 1] || !reach(at.column, at.row, frames_left);
    far_above_2[frames_left] = far;
    int16_t best = value_max;
    unsigned mask = open_mask(head);
    if (mask == 0 || !(best > bound)) return play(head, frames_left, 1, dir_up, best);
    int d = __builtin_ctz(mask);
    int16_t value = play(tables.next[d][head], frames_left, 1, static_cast<Direction>(d), best);
    if (value < best) best = value;
    if (far) return best;
    for (mask &= mask - 1; mask != 0 && best > bound; mask &= mask - 1) {
        d = __builtin_ctz(mask);
        int next = tables.next[d][head];
        if (!open_cell(s.search_arena[next])) continue;
        value = play(next, frames_left, 1, static_cast<Direction>(d), best);
        if (value < best) best = value;
    }
    return best;
}

// A ball whose way ahead is blocked: every passable turn, the worst one kept.
// Kept out of line so that the loop over straight-moving balls stays small.
__attribute__((noinline)) int16_t blocked_ball(int head, int frames_left, int body_index, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    int length = s.lengths[body_index];
    int16_t best = bound;
    unsigned mask = open_mask(head);
    if (mask == 0) return play(head, frames_left, body_index, dir_up, best);
    for (; mask != 0; mask &= mask - 1) {
        int d = __builtin_ctz(mask);
        int next = tables.next[d][head];
        if (!open_cell(s.search_arena[next])) continue;
        int16_t value = wrap(play(next, frames_left, body_index, static_cast<Direction>(d), best) +
                             term(d, length));
        if (value < best) best = value;
    }
    return best;
}

// Balls that go straight on hand the bound on unchanged, so a run of them is
// played in one loop instead of one call each; the sum of 16-bit terms wraps
// the same either way. Each ball of the run still counts as a node.
int16_t ball_run(int frames_left, int first, int16_t bound) {
    SearchSnapshot& s = search_snapshot;
    struct Undo {
        uint16_t cell, tail;
        int16_t length;  // as before the move
        CellCode old;
    } undo[ball_capacity];
    int moved = 0;
    int sum = 0;
    uint64_t nodes = 0;  // of the balls after the first, added once
    int last = s.body_count - 1;
    int16_t result;
    for (int b = first;; b++) {
        uint16_t* seg = s.cells[b] + frames_left;
        int head = seg[0];
        Direction ahead = s.directions[b];
        int next = tables.next[ahead][head];
        CellCode old = s.search_arena[next];
        if (!open_cell(old)) {
            result = blocked_ball(head, frames_left, b, bound);
            break;
        }
        // The move of play(), its direction unchanged.
        s.search_arena[next] = cell_head;
        seg[-1] = static_cast<uint16_t>(next);
        int length = s.lengths[b];
        sum += term(ahead, length);
        int kept = length;
        while (kept > 0 && seg[kept - 1] == seg[kept]) kept--;
        int tail = seg[kept];
        if (old == cell_hard_sign) {
            s.lengths[b] = static_cast<int16_t>(kept + 1);
        } else {
            s.lengths[b] = static_cast<int16_t>(kept);
            s.search_arena[tail] = cell_empty;
        }
        undo[moved++] = Undo{static_cast<uint16_t>(next), static_cast<uint16_t>(tail),
                             static_cast<int16_t>(length), old};
        if (b == last) {
            result = next_frame(frames_left, bound);
            break;
        }
        nodes++;  // the next ball's node
    }
    minimax_calls += nodes;
    while (moved > 0) {
        const Undo& u = undo[--moved];
        s.lengths[first + moved] = u.length;
        if (u.old != cell_hard_sign) s.search_arena[u.tail] = cell_head;
        s.search_arena[u.cell] = u.old;
    }
    return wrap(result + sum);
}

int16_t node(int frames_left, int body_index, int16_t bound) {
    minimax_calls++;
    if (frames_left == 0) return 0;
    if (body_index >= 2) return ball_run(frames_left, body_index, bound);
    int head = search_snapshot.cells[body_index][frames_left];
    if (body_index == 0) return worm_1_ply(head, frames_left, bound);
    return worm_2_ply(head, frames_left, bound);
}

}  // namespace

int16_t minimax(int16_t frames_left, int16_t body_index, int16_t bound) {
    forget_lines();
    return node(frames_left, body_index, bound);
}

int16_t play_move(int16_t x, int16_t y, int16_t frames_left, int16_t body_index, Direction direction,
                  int16_t bound) {
    forget_lines();
    return play(cell_index(x, y), frames_left, body_index, direction, bound);
}

Probe search_probe(Direction direction, int16_t x, int16_t y) {
    int next = tables.next[direction][cell_index(x, y)];
    return Probe{tables.pos[next], open_cell(search_snapshot.search_arena[next])};
}

bool ball_within_reach(int16_t x, int16_t y, int16_t frames_left) { return reach(x, y, frames_left); }

int16_t ball_term(Direction direction, int16_t length) { return wrap(term(direction, length)); }

Direction choose_direction(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                           int16_t ball_count, int16_t depth) {
    take_snapshot(arena, worms, balls, ball_count, depth);
    minimax(depth, 0, value_max);
    return chosen_direction;
}

Direction computer_controller() {
    // The menu stores whatever is typed; beyond these the pool and the segments overrun.
    int16_t ball_count = settings.balls_amount;
    if (ball_count < 0) ball_count = 0;
    if (ball_count > ball_capacity) ball_count = ball_capacity;
    int16_t depth = settings.tree_depth;
    if (depth < 0) depth = 0;
    if (depth > max_tree_depth) depth = max_tree_depth;
    const Body* worms[2] = {&worm_1, &worm_2};
    return choose_direction(arena, worms, balls, ball_count, depth);
}
