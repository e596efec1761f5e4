// The minimax search of the computer opponent and its controller. Worm 1
// maximises the balls' progress to the right, worm 2 minimises it, and each
// ball goes straight on or, when blocked, turns the way worst for worm 1.
#include <cstring>
#include "opponent/classic.h"

namespace {

constexpr int16_t value_min = -32768, value_max = 32767;

inline int16_t wrap(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

inline int neighbour(int cell, int direction) { return neighbour_table.cell[cell][direction]; }

inline int term(int direction, int length) { return (2 - direction) * ((direction & 1) * (length + 1)); }

bool reach(int x, int y, int frames_left) {
    const SearchSnapshot& s = search_snapshot;
    int limit = 2 * frames_left;
    for (int j = 2; j < s.body_count; j++) {
        const CellPos& head = position_table.cell[s.cells[j][frames_left]];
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


void forget_lines() { std::memset(far_above, 0, sizeof far_above); }


struct SearchGivenUp {};  // thrown from the listening point, caught by choose_direction

__attribute__((noinline, cold)) void listen() {
    listen_due = minimax_calls + listen_interval;
    if (search_listener && search_listener()) throw SearchGivenUp{};
}

template <int worm>
int16_t worm_ply(int head, int frames_left, int16_t bound);
int16_t ball_run(int frames_left, int first, int16_t bound);

// Worm 1's ply at the start of the next frame, or the leaf below the last one.
inline int16_t next_frame(int frames_left, int16_t bound) {
    minimax_calls++;
    if (frames_left == 1) return 0;  // the leaf: worth nothing, not worth a call
    return worm_ply<0>(search_snapshot.cells[0][frames_left - 1], frames_left - 1, bound);
}

// The ply after body b's move: the next body, or worm 1 of the next frame.
inline int16_t next_ply(int frames_left, int b, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    if (b != s.body_count - 1) {
        minimax_calls++;
        if (b == 0) return worm_ply<1>(s.cells[1][frames_left], frames_left, bound);
        return ball_run(frames_left, b + 1, bound);
    }
    return next_frame(frames_left, bound);
}

// One body's move in a direction of its choice, the search below it, and the
// move taken back.
inline __attribute__((always_inline)) int16_t play(int cell, int frames_left, int b, Direction direction,
                                                   int16_t bound) {
    SearchSnapshot& s = search_snapshot;
    Direction saved = s.directions[b];
    s.directions[b] = direction;
    BodyStep m = step_body(cell, frames_left, b);
    int16_t result = next_ply(frames_left, b, bound);
    unstep_body(b, m);
    s.directions[b] = saved;
    return result;
}

// The passable neighbours of a cell as bits 0..3, read without a branch. A
// sibling's search can only close cells (a tail comes back as a head), never
// open one, so a direction from this mask is looked at again before it is played.
inline unsigned open_mask(int head) {
    const CellCode* a = search_snapshot.search_arena;
    const CellIndex* around = neighbour_table.cell[head];
    unsigned mask = 0;
    for (int d = 0; d < 4; d++) mask |= static_cast<unsigned>(is_passable(a[around[d]])) << d;
    return mask;
}

// The ply of worm 0 (worm 1, which maximises) or worm 1 (worm 2, which
// minimises); only worm 1's ply at the root reports a choice.
template <int worm>
inline bool better(int16_t value, int16_t than) {
    return worm == 0 ? value > than : value < than;
}

template <int worm>
int16_t worm_ply(int head, int frames_left, int16_t bound) {
    if (minimax_calls >= listen_due) listen();
    const SearchSnapshot& s = search_snapshot;
    const CellPos& at = position_table.cell[head];
    bool far = far_above[worm][frames_left + 1] || !reach(at.column, at.row, frames_left);
    far_above[worm][frames_left] = far;
    int16_t best = worm == 0 ? value_min : value_max;
    unsigned mask = open_mask(head);
    if (mask == 0 || !better<worm>(bound, best)) return play(head, frames_left, worm, dir_up, best);
    bool root = worm == 0 && frames_left == s.depth;
    int d = __builtin_ctz(mask);
    // The first direction sets best and the choice whatever its value.
    best = play(neighbour(head, d), frames_left, worm, static_cast<Direction>(d), best);
    if (root) chosen_direction = static_cast<Direction>(d);
    if (far) return best;
    for (mask &= mask - 1; mask != 0 && better<worm>(bound, best); mask &= mask - 1) {
        d = __builtin_ctz(mask);
        int next = neighbour(head, d);
        if (!is_passable(s.search_arena[next])) continue;
        int16_t value = play(next, frames_left, worm, static_cast<Direction>(d), best);
        if (better<worm>(value, best)) {
            best = value;
            if (root) chosen_direction = static_cast<Direction>(d);
        }
    }
    return best;
}

// A ball whose way ahead is blocked: every passable turn, the worst one kept.
// Kept out of line so that the loop over straight-moving balls stays small.
__attribute__((noinline)) int16_t blocked_ball(int head, int frames_left, int b, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    int length = s.lengths[b];
    int16_t best = bound;
    unsigned mask = open_mask(head);
    if (mask == 0) return play(head, frames_left, b, dir_up, best);
    for (; mask != 0; mask &= mask - 1) {
        int d = __builtin_ctz(mask);
        int next = neighbour(head, d);
        if (!is_passable(s.search_arena[next])) continue;
        int16_t value = wrap(play(next, frames_left, b, static_cast<Direction>(d), best) + term(d, length));
        if (value < best) best = value;
    }
    return best;
}

// Balls that go straight on hand the bound on unchanged, so a run of them is
// played in one loop instead of one call each; the sum of 16-bit terms wraps
// the same either way. Each ball of the run still counts as a node.
int16_t ball_run(int frames_left, int first, int16_t bound) {
    const SearchSnapshot& s = search_snapshot;
    BodyStep undo[ball_capacity];
    int moved = 0;
    int sum = 0;
    uint64_t nodes = 0;  // of the balls after the first, added once
    int last = s.body_count - 1;
    int16_t result;
    for (int b = first;; b++) {
        int head = s.cells[b][frames_left];
        Direction ahead = s.directions[b];
        int next = neighbour(head, ahead);
        if (!is_passable(s.search_arena[next])) {
            result = blocked_ball(head, frames_left, b, bound);
            break;
        }
        sum += term(ahead, s.lengths[b]);
        undo[moved++] = step_body(next, frames_left, b);
        if (b == last) {
            result = next_frame(frames_left, bound);
            break;
        }
        nodes++;  // the next ball's node
    }
    minimax_calls += nodes;
    while (moved > 0) {
        moved--;
        unstep_body(first + moved, undo[moved]);
    }
    return wrap(result + sum);
}

int16_t node(int frames_left, int b, int16_t bound) {
    minimax_calls++;
    if (frames_left == 0) return 0;
    if (b >= 2) return ball_run(frames_left, b, bound);
    int head = search_snapshot.cells[b][frames_left];
    if (b == 0) return worm_ply<0>(head, frames_left, bound);
    return worm_ply<1>(head, frames_left, bound);
}

}  // namespace

int16_t minimax(int16_t frames_left, int16_t body_index, int16_t bound) {
    forget_lines();
    listen_due = never;
    return node(frames_left, body_index, bound);
}

int16_t play_move(int16_t x, int16_t y, int16_t frames_left, int16_t body_index, Direction direction,
                  int16_t bound) {
    forget_lines();
    listen_due = never;
    return play(cell_index(x, y), frames_left, body_index, direction, bound);
}

Probe search_probe(Direction direction, int16_t x, int16_t y) {
    int next = neighbour(cell_index(x, y), direction);
    return Probe{cell_position(static_cast<unsigned>(next)), is_passable(search_snapshot.search_arena[next])};
}

bool ball_within_reach(int16_t x, int16_t y, int16_t frames_left) { return reach(x, y, frames_left); }

int16_t ball_term(Direction direction, int16_t length) { return wrap(term(direction, length)); }

Direction choose_direction(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                           int16_t ball_count, int16_t depth) {
    take_snapshot(arena, worms, balls, ball_count, depth);
    const Direction before = chosen_direction;
    forget_lines();
    listen_due = search_listener ? minimax_calls + listen_interval : never;
    try {
        node(depth, 0, value_max);
    } catch (const SearchGivenUp&) {
        // The lines under way are still played on the snapshot, and the root
        // may have chosen: neither counts for a search given up.
        chosen_direction = before;
        take_snapshot(arena, worms, balls, ball_count, depth);
        if (search_given_up) search_given_up();
        return frame_given_up;
    }
    return chosen_direction;
}

Direction computer_controller() {
    const Body* worms[2] = {&worm_1, &worm_2};
    return choose_direction(arena, worms, balls, int16_t(balls_in_play()), int16_t(searched_tree_depth()));
}
