// The strong computer's judgement of a position at its horizon: the balls'
// prospects, how soon each worm can turn a ball its way, whether a worm is shut
// in, the worms' lengths; and what it needs to know of the field beforehand.
#include <cmath>
#include "opponent/strong.h"

namespace {

constexpr int32_t heading_weight = 128;    // a point of a ball on its way to a goal, at the far end
constexpr int32_t distance_weight = 3;     // a cell between a worm and the ball it should reach
constexpr int32_t stuck_weight = 96;       // a worm with no free cell beside its head
constexpr int32_t length_weight = 12;      // a worm's segment: the more it covers, the more it turns
constexpr int32_t guard_weight = 40;       // a worm's segment just past the goal line in its open rows (active balls)
constexpr int32_t side_weight = 64;        // a point of an active ball just before the goal line, on its side

StrongRun& run = strong_run;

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

// The cell so many steps on from a cell in a direction.
inline int cell_ahead(int cell, Direction d, int steps) {
    int column = column_of(cell), row = row_of(cell);
    if (d == dir_right) column = (column + steps) % arena_columns;
    if (d == dir_left) column = ((column - steps) % arena_columns + arena_columns) % arena_columns;
    if (d == dir_down) row = (row + steps) % arena_rows;
    if (d == dir_up) row = ((row - steps) % arena_rows + arena_rows) % arena_rows;
    return cell_index(column, row);
}

// Frames from now until a worm can stand on a passive ball's straight way
// out of a cell it leaves after lead frames (the worm may move meanwhile):
// the ball reaches the k-th cell of its way at lead + k, the worm at its
// steps there. Round the field again when the worm cannot be in time.
// Level 9 counts the cell beside the head towards the way: taken (a ball
// riding beside it, its own neck, a wall), the worm goes round it, two
// steps more; a worm that rides on at the edge of being in time, kept from
// the way by a ball beside it, is never in time. A lone head leaves nothing
// behind: it must step onto the way in the very frame the ball would, and
// as both go a cell a frame, it meets the ball only an even number of steps
// off; an odd one, it goes round the field's odd height to be in step.
inline int frames_to_stand(int worm, int from, Direction d, int lead, bool around = false, bool lone = false) {
    const bool along_row = d == dir_right || d == dir_left;
    const int period = along_row ? arena_columns : arena_rows;
    int ahead, across;
    if (along_row) {
        ahead = d == dir_right ? column_of(worm) - column_of(from) : column_of(from) - column_of(worm);
        across = wrapped(row_of(worm) - row_of(from), arena_rows);
    } else {
        ahead = d == dir_down ? row_of(worm) - row_of(from) : row_of(from) - row_of(worm);
        across = wrapped(column_of(worm) - column_of(from), arena_columns);
    }
    if (ahead < 0) ahead += period;
    if (around && across > 0) {
        Direction toward;
        if (along_row)
            toward = (row_of(from) - row_of(worm) + arena_rows) % arena_rows <= arena_rows / 2 ? dir_down : dir_up;
        else
            toward = (column_of(from) - column_of(worm) + arena_columns) % arena_columns <= arena_columns / 2
                         ? dir_right
                         : dir_left;
        if (!open_at(neighbour(worm, toward))) across += 2;
    }
    if (lone && (across + ahead - lead) % 2 != 0) {
        if (along_row) across = arena_rows - across;
        else ahead += arena_rows;
    }
    if (across > ahead + lead) ahead += period;
    const int k = (across + ahead - lead + 1) / 2;
    return k > 0 ? k : 0;
}

// Frames until a worm's head can stand in the way of a passive ball going
// straight on: where its path and the worm meet first, going round the field
// again when the ball passes before the worm gets there. A worm beside or
// behind a ball never catches it at the same pace; meeting it head on takes
// half the way.
inline int frames_to_meet(int worm, int ball, Direction d) { return frames_to_stand(worm, ball, d, 0); }

inline bool wall_at(int cell) { return search_snapshot.search_arena[cell] == cell_wall; }

// Level 9's reach: as frames_to_meet, but the ball's way ends at the first
// wall, where it turns as the engine turns it: the one free side, or either
// of two at a toss (the mean of both), or back. The worm stands in the way
// before the wall if it can, else on the way after the turn.
inline int frames_to_block(int worm, int ball, Direction d, bool lone) {
    const int run_length = run.clear_run[d][ball];
    const int first = frames_to_stand(worm, ball, d, 0, true, lone);
    if (run_length == most_clear_run || first <= run_length) return first;
    const int turn = cell_ahead(ball, d, run_length);
    const Direction left = static_cast<Direction>((d + 3) % 4), right = static_cast<Direction>((d + 1) % 4);
    const bool open_left = !wall_at(neighbour(turn, left)), open_right = !wall_at(neighbour(turn, right));
    if (open_left && open_right)
        return run_length + (frames_to_stand(worm, turn, left, run_length, true, lone) +
                             frames_to_stand(worm, turn, right, run_length, true, lone) + 1) / 2;
    const Direction back = static_cast<Direction>((d + 2) % 4);
    if (!open_left && !open_right && wall_at(neighbour(turn, back))) return frames_to_meet(worm, ball, d);  // walled in
    const Direction then = open_left ? left : open_right ? right : back;
    return run_length + frames_to_stand(worm, turn, then, run_length, true, lone);
}

// A worm's head running ahead of a ball the same way, so few cells in front
// of it that no other body gets between: the ball follows it and turns for
// nobody else. The worm beside it that counts the frames to that ball's way
// escorts it for ever. The cells from the ball to that head, or 0.
constexpr int shield_reach = 3;

inline int shield_gap(int worm_head, Direction worm_way, int ball, Direction d) {
    if (worm_way != d) return 0;
    int cell = ball;
    for (int k = 1; k <= shield_reach; k++) {
        cell = neighbour(cell, d);
        if (cell == worm_head) return k;
        if (!open_at(cell)) return 0;
    }
    return 0;
}

// Frames until a lone head that runs so many cells ahead of a ball can stand
// in its way. It moves first and leaves nothing behind: two cells ahead it
// turns back onto the cell the ball comes to; one cell ahead it must leave
// that cell, and three ahead it is one ahead after turning back, so the ball
// follows it on and it meets the ball only round the field.
inline int lone_head_frames(int gap, Direction d) {
    if (gap % 2 == 0) return gap / 2;
    const int period = d == dir_right || d == dir_left ? arena_columns : arena_rows;
    return (period - gap + 1) / 2;
}

// Judgement noise: a fixed blur of each position for the one decision
// (seeded once a decision), so that the table stays true to the search.
inline int32_t noise_of(uint64_t key) {
    const uint64_t z = scramble(key ^ run.noise_seed);
    return static_cast<int32_t>(z % static_cast<uint64_t>(2 * run.noise + 1)) - run.noise;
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

}  // namespace

// Level 9's reach for one worm: the ball heading for the other's goal that
// it can block soonest for what it is worth goes first; a ball going nowhere
// only when no ball threatens. Frames to block it, or none.
struct Reach {
    int threat_key = arena_columns * 8, threat = -1, calm = -1, calm_other = -1;
    void take(int frames, int worth, bool threatens, bool favourable) {
        if (!threatens) {
            int& slot = favourable ? calm : calm_other;
            if (slot < 0 || frames < slot) slot = frames;
            return;
        }
        const int key = frames * 4 / (worth < 4 ? worth : 4);
        if (threat < 0 || key < threat_key) threat_key = key, threat = frames;
    }
    int frames(int none) const {
        return threat >= 0 ? threat : calm >= 0 ? calm : calm_other >= 0 ? calm_other : none;
    }
};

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
    const bool full = run.full_judgement && !run.active_balls;
    Reach reach_1, reach_2;
    for (int b = 2; b < s.body_count; b++) {
        int head = s.cells[b][at];
        const int worth = s.lengths[b] + 1;
        int32_t prospect = heading_value(head, s.directions[b], worth);
        value += prospect;
        const Direction way = s.directions[b];
        if (run.active_balls) value += side_value(head, worth);
        if (full) {
            // A lone head may turn back into the ball's way; a worm with a body cannot.
            const int ahead_1 = shield_gap(worm_1, s.directions[0], head, way);
            const int ahead_2 = shield_gap(worm_2, s.directions[1], head, way);
            const bool free_1 = !ahead_2 && !(ahead_1 && s.lengths[0] > 0);
            const bool free_2 = !ahead_1 && !(ahead_2 && s.lengths[1] > 0);
            // Turned at a toss, a ball going nowhere goes a worm's way more
            // surely on the half of the field where that way is the shorter.
            const bool left_half = column_of(head) < arena_columns / 2;
            if (prospect <= 0 && free_1)
                reach_1.take(ahead_1 ? lone_head_frames(ahead_1, way) : frames_to_block(worm_1, head, way, s.lengths[0] == 0), worth,
                             prospect < 0, left_half);
            if (prospect >= 0 && free_2)
                reach_2.take(ahead_2 ? lone_head_frames(ahead_2, way) : frames_to_block(worm_2, head, way, s.lengths[1] == 0), worth,
                             prospect > 0, !left_half);
            continue;
        }
        if (prospect <= 0) {
            int d = run.active_balls ? distance(worm_1, head) : frames_to_meet(worm_1, head, way);
            if (d < nearest_1) nearest_1 = d;
        }
        if (prospect >= 0) {
            int d = run.active_balls ? distance(worm_2, head) : frames_to_meet(worm_2, head, way);
            if (d < nearest_2) nearest_2 = d;
        }
    }
    int32_t weight_1 = distance_weight, weight_2 = distance_weight;
    if (full) {
        nearest_1 = reach_1.frames(none);
        nearest_2 = reach_2.frames(none);
        // A ball going nowhere is worth the toss it may be given, not the
        // frames a worm keeps beside it.
        if (reach_1.threat < 0) weight_1 = run.calm_weight;
        if (reach_2.threat < 0) weight_2 = run.calm_weight;
    }
    if (nearest_1 < none) value -= weight_1 * nearest_1;
    if (nearest_2 < none) value += weight_2 * nearest_2;
    if (free_beside(worm_1) == 0) value -= stuck_weight;
    if (free_beside(worm_2) == 0) value += stuck_weight;
    value += length_weight * (s.lengths[0] - s.lengths[1]);
    // Active balls find their way round a worm, and the cells of one that
    // bars the line count; passive balls turn off it at random, and there the
    // guard cost more goals than it barred.
    if (run.active_balls) value += guard_weight * (run.guards[0] - run.guards[1]);
    if (run.noise > 0) value += noise_of(run.hash);
    return value;
}

namespace {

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
    CellIndex* frontier = sign_flood.frontier;
    CellIndex* source = sign_flood.source;
    uint8_t* labels = sign_flood.labels;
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

// Free cells straight ahead of every cell before a wall, along each row and
// column both ways: walked back from a wall of the line, or none in a line
// without one.
void measure_clear_runs() {
    const CellCode* a = search_snapshot.search_arena;
    for (int d = 0; d < 4; d++) {
        const bool along_row = d == dir_right || d == dir_left;
        const int lines = along_row ? arena_rows : arena_columns, period = along_row ? arena_columns : arena_rows;
        const int back = (d + 2) % 4;
        for (int line = 0; line < lines; line++) {
            int cell = along_row ? cell_index(0, line) : cell_index(line, 0), wall = -1;
            for (int k = 0; k < period && wall < 0; k++, cell = neighbour(cell, d))
                if (a[cell] == cell_wall) wall = cell;
            cell = wall < 0 ? cell : wall;
            for (int k = 0; k < period; k++) {
                const int before = neighbour(cell, back);
                const int count = wall < 0 ? most_clear_run : a[cell] == cell_wall ? 0 : run.clear_run[d][cell] + 1;
                run.clear_run[d][before] = static_cast<uint8_t>(count < most_clear_run ? count : most_clear_run - 1);
                if (wall < 0) run.clear_run[d][before] = most_clear_run;
                cell = before;
            }
        }
    }
}

}  // namespace

void prepare_evaluation() {
    run.full_judgement = strong_judgement.full;
    run.noise = strong_judgement.noise;
    run.noise_seed = strong_judgement.noise_seed;
    run.calm_weight = strong_judgement.calm_weight;
    find_lanes();
    if (run.full_judgement && !run.active_balls) measure_clear_runs();
    find_guard_zones();
    if (run.active_balls) measure_sign_distances();
}
