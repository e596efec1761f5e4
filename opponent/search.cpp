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

inline int cell_of(CellPos p) { return p.column * arena_rows + p.row; }

inline bool same_cell(CellPos a, CellPos b) { return a.column == b.column && a.row == b.row; }

inline int term(int direction, int length) { return (2 - direction) * ((direction & 1) * (length + 1)); }

bool reach(int x, int y, int frames_left) {
    const SearchSnapshot& s = search_snapshot;
    int limit = 2 * frames_left;
    for (int j = 2; j < s.body_count; j++) {
        CellPos head = s.body_pool[j]->segments[frames_left];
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

int16_t node(int frames_left, int body_index, int16_t bound);

// One body's move onto a cell next to its head (or onto the head itself, the
// stay move), the search below it, and the move taken back.
inline __attribute__((always_inline)) int16_t play(int cell, int frames_left, int body_index,
                                                   Direction direction, int16_t bound) {
    SearchSnapshot& s = search_snapshot;
    Body& body = *s.body_pool[body_index];
    CellCode old = s.search_arena[cell];
    s.search_arena[cell] = cell_head;
    CellPos* seg = body.segments + frames_left;  // seg[0] is the current head
    seg[-1] = tables.pos[cell];
    Direction saved = body.direction;
    body.direction = direction;
    int length = body.length;
    int trimmed = 0;
    // A stay move leaves a repeated pair that is dropped when it reaches the tail.
    while (length > 0 && same_cell(seg[length - 1], seg[length])) {
        length--;
        trimmed++;
    }
    int tail = cell_of(seg[length]);
    bool eats = old == cell_hard_sign;
    if (eats) {
        body.length = static_cast<int16_t>(length + 1);
    } else {
        body.length = static_cast<int16_t>(length);
        s.search_arena[tail] = cell_empty;
    }
    int16_t result;
    if (body_index == s.body_count - 1) {
        if (frames_left == 1) {
            minimax_calls++;  // the leaf below: worth nothing, not worth a call
            result = 0;
        } else {
            result = node(frames_left - 1, 0, bound);
        }
    } else {
        result = node(frames_left, body_index + 1, bound);
    }
    body.length = static_cast<int16_t>(length + trimmed);
    if (!eats) s.search_arena[tail] = cell_head;
    s.search_arena[cell] = old;
    body.direction = saved;
    return result;
}

int16_t worm_1_ply(int head, int frames_left, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    CellPos at = tables.pos[head];
    bool far = !reach(at.column, at.row, frames_left);
    bool root = frames_left == s.depth;
    int16_t best = value_min;
    bool evaluated = false;
    for (int d = 0; d < 4; d++) {
        int next = tables.next[d][head];
        if (!open_cell(s.search_arena[next]) || !(best < bound)) continue;
        int16_t value = play(next, frames_left, 0, static_cast<Direction>(d), best);
        if (value > best || !evaluated) {
            if (root) chosen_direction = static_cast<Direction>(d);
            if (value > best) best = value;
        }
        evaluated = true;
        if (far) break;
    }
    if (evaluated) return best;
    return play(head, frames_left, 0, dir_up, best);
}

int16_t worm_2_ply(int head, int frames_left, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    CellPos at = tables.pos[head];
    bool far = !reach(at.column, at.row, frames_left);
    int16_t best = value_max;
    bool evaluated = false;
    for (int d = 0; d < 4; d++) {
        int next = tables.next[d][head];
        if (!open_cell(s.search_arena[next]) || !(best > bound)) continue;
        int16_t value = play(next, frames_left, 1, static_cast<Direction>(d), best);
        if (value < best) best = value;
        evaluated = true;
        if (far) break;
    }
    if (evaluated) return best;
    return play(head, frames_left, 1, dir_up, best);
}

int16_t ball_ply(int head, int frames_left, int body_index, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    const Body& ball = *s.body_pool[body_index];
    Direction ahead = ball.direction;
    int length = ball.length;
    int next = tables.next[ahead][head];
    if (open_cell(s.search_arena[next]))
        return wrap(play(next, frames_left, body_index, ahead, bound) + term(ahead, length));
    int16_t best = bound;
    bool played = false;
    for (int d = 0; d < 4; d++) {
        next = tables.next[d][head];
        if (!open_cell(s.search_arena[next])) continue;
        int16_t value = wrap(play(next, frames_left, body_index, static_cast<Direction>(d), best) +
                             term(d, length));
        if (value < best) best = value;
        played = true;
    }
    if (played) return best;
    return play(head, frames_left, body_index, dir_up, best);
}

int16_t node(int frames_left, int body_index, int16_t bound) {
    minimax_calls++;
    if (frames_left == 0) return 0;
    int head = cell_of(search_snapshot.body_pool[body_index]->segments[frames_left]);
    if (body_index >= 2) return ball_ply(head, frames_left, body_index, bound);
    if (body_index == 0) return worm_1_ply(head, frames_left, bound);
    return worm_2_ply(head, frames_left, bound);
}

}  // namespace

int16_t minimax(int16_t frames_left, int16_t body_index, int16_t bound) {
    return node(frames_left, body_index, bound);
}

int16_t play_move(int16_t x, int16_t y, int16_t frames_left, int16_t body_index, Direction direction,
                  int16_t bound) {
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
