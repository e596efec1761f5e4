// The strong computer's search: an iteratively deepened alpha-beta search of
// whole frames on the snapshot, every body's move in the engine's order, a
// passive ball's two turns averaged by coin_mean, an active ball steered for
// its nearest hard sign.
#include "opponent/strong.h"
#include <cstdio>
#include <cstring>
#include "journal/journal.h"

namespace {

StrongRun& run = strong_run;

struct Move {
    BodyStep step;
    Direction direction;
    uint64_t hash;
    int guards;  // the mover's, if a worm
};

// Body b's step onto cell in a direction, with the position's key and the
// worm's cells in its guard zone kept up to date.
inline Move make_move(int cell, int frames_left, int b, Direction direction) {
    SearchSnapshot& s = search_snapshot;
    Move m{{}, s.directions[b], run.hash, b < 2 ? run.guards[b] : 0};
    uint64_t h = run.hash ^ head_key(b, s.cells[b][frames_left]) ^ head_key(b, cell) ^
                 position_keys.direction[b][s.directions[b]] ^ position_keys.direction[b][direction];
    s.directions[b] = direction;
    m.step = step_body(cell, frames_left, b);
    const uint8_t zone = b < 2 ? static_cast<uint8_t>(1u << b) : 0;
    if (m.step.old != cell_head) {
        h ^= position_keys.cell[cell];
        if (run.guard_zone[cell] & zone) run.guards[b]++;
    }
    if (m.step.old == cell_hard_sign) {
        h ^= position_keys.sign[cell];
    } else {
        h ^= position_keys.cell[m.step.tail];
        if (run.guard_zone[m.step.tail] & zone) run.guards[b]--;
    }
    run.hash = h;
    return m;
}

inline void undo_move(int b, const Move& m) {
    unstep_body(b, m.step);
    search_snapshot.directions[b] = m.direction;
    run.hash = m.hash;
    if (b < 2) run.guards[b] = m.guards;
}

int32_t worm_node(int frames_left, int worm, int32_t alpha, int32_t beta);
int32_t ball_node(int frames_left, int b, int32_t alpha, int32_t beta);

// The ply after body b's move: the next body, the next frame's worm 1, or the horizon.
inline int32_t next_ply(int frames_left, int b, int32_t alpha, int32_t beta) {
    if (run.other_first) {
        // The other worm moves first in every frame: worm 1 answers it, then the balls.
        if (b == 1) return worm_node(frames_left, 0, alpha, beta);
        if (b == 0) b = 1;
        if (b + 1 < search_snapshot.body_count) return ball_node(frames_left, b + 1, alpha, beta);
        if (frames_left - 1 == run.leaf) return evaluate();
        return worm_node(frames_left - 1, 1, alpha, beta);
    }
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
    int32_t goal = cell == m.step.tail && m.step.old == cell_head ? 0 : goal_value(b, cell, d);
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

// A worm's ply: worm 0 (worm 1) maximises, worm 1 (worm 2) minimises. The
// move the table remembers goes first, then straight on, then the rest.
int32_t worm_node(int frames_left, int worm, int32_t alpha, int32_t beta) {
    count_node();
    if (run.stopped) return 0;
    const SearchSnapshot& s = search_snapshot;
    const int depth = frames_left - run.leaf;
    const uint64_t key = run.hash ^ position_keys.turn[worm];
    int first = -1;
    if (const StrongEntry* e = probe_table(key)) {
        first = e->move;
        if (e->depth >= depth) {
            if (e->bound == bound_exact) return e->value;
            if (e->bound == bound_lower && e->value >= beta) return e->value;
            if (e->bound == bound_upper && e->value <= alpha) return e->value;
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
    store_table(key, best, depth, best <= alpha_in ? bound_upper : best >= beta_in ? bound_lower : bound_exact, best_move);
    return best;
}

}  // namespace

namespace {

// Worm 1's free ways at the root, straight on first; how many.
int root_moves(int head, Direction straight, int order[4]) {
    int count = 0;
    if (open_at(neighbour(head, straight))) order[count++] = straight;
    for (int d = 0; d < 4; d++)
        if (d != straight && open_at(neighbour(head, d))) order[count++] = d;
    return count;
}

// One frame deeper each iteration until the time or the budget is up: the
// best move of the last iteration that searched one to the end, or
// frame_given_up. A move searched to the end goes first in the next one.
Direction deepen(int head, int order[4], int count) {
    Direction chosen = static_cast<Direction>(order[0]);
    uint64_t last_nodes = 0;  // of the iteration before
    int deepest = strong_judgement.depth_cap < strong_shift ? strong_judgement.depth_cap : strong_shift;
    if (strong_depth_cap > 0 && strong_depth_cap < deepest) deepest = strong_depth_cap;
    for (int depth = 1; depth <= deepest; depth++) {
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
        if (run.given_up) return frame_given_up;
        if (best >= 0) {
            int move = order[best];
            for (int i = best; i > 0; i--) order[i] = order[i - 1];
            order[0] = move;
            chosen = static_cast<Direction>(move);
        }
        if (run.stopped) break;
        strong_report.depth = depth;
        const uint64_t nodes = strong_calls - iteration_start;
        if (!next_iteration_fits(first_nodes, nodes, last_nodes)) break;
        last_nodes = nodes;
    }
    return chosen;
}

// The search proper, on the clock or on run.node_budget.
Direction think(const CellCode* arena, const Body* const worms[2], Body* const* balls, int16_t ball_count,
                long double think_seconds) {
    start_clock(think_seconds);
    take_snapshot(arena, worms, balls, ball_count, strong_shift);
    new_table_search();
    run.hash = 0;
    run.active_balls = settings.active_ball;
    prepare_evaluation();
    // With active balls the search did worse so (fewer wins as worm 2 in
    // the tournament): there the other worm keeps its first step.
    run.moves_second = strong_moves_second && !run.active_balls;
    if (run.moves_second) {
        // The other worm stands still for the first frame: its body at the
        // next frame is its body now.
        CellIndex* other = search_snapshot.cells[1] + strong_shift;
        std::memmove(other - 1, other, sizeof(CellIndex) * (search_snapshot.lengths[1] + 1));
    }
    // Level 9 keeps that order in every frame after the first, as the engine
    // steps the worms; before levels the search let worm 1 go first in them,
    // and so win every race for a cell that the other worm wins.
    run.other_first = run.moves_second && strong_judgement.full;
    strong_report = StrongReport{0, 0, 0};
    const int head = search_snapshot.cells[0][strong_shift];
    int order[4];
    const int count = root_moves(head, worms[0]->direction, order);
    if (count == 0) return worms[0]->direction;  // shut in: the engine takes its tail
    const Direction chosen = count == 1 ? static_cast<Direction>(order[0]) : deepen(head, order, count);
    if (chosen == frame_given_up) take_snapshot(arena, worms, balls, ball_count, strong_shift);
    strong_report.nodes = strong_calls - run.first_node;
    stop_clock(think_seconds);
    return chosen;
}

// What a recording keeps of a search: the budget that stops it at the same node.
KeptDecision decision_of(Direction chosen) {
    const uint64_t nodes = run.stop_node ? run.stop_node : strong_report.nodes + 1;
    const long double micros = strong_report.seconds * 1e6L + 0.5L;
    return KeptDecision{nodes, strong_report.depth, chosen == frame_given_up ? decision_given_up : int(chosen),
                        micros < 0 ? 0u : micros > 4e9L ? 4000000000u : static_cast<uint32_t>(micros)};
}

const char* way_named(int choice) {
    static const char* const names[4] = {"up", "right", "down", "left"};
    return choice >= 0 && choice < 4 ? names[choice] : "to give up";
}

// A decision made again from a recording must come out as recorded.
void check_decision(const KeptDecision& made, const KeptDecision& kept) {
    if (made.choice == kept.choice && made.depth == kept.depth && made.nodes == kept.nodes) return;
    char what[200];
    std::snprintf(what, sizeof what,
                  "the computer's decision %llu, made again, chose %s at depth %d and stopped at node %llu, "
                  "where the recorded one chose %s at depth %d, node %llu",
                  static_cast<unsigned long long>(strong_decisions), way_named(made.choice), made.depth,
                  static_cast<unsigned long long>(made.nodes), way_named(kept.choice), kept.depth,
                  static_cast<unsigned long long>(kept.nodes));
    replay_decision_differs(what);
}

Direction taken_as_recorded(const KeptDecision& kept) {
    strong_report = StrongReport{kept.depth, 0, 0};
    return kept.choice == decision_given_up ? frame_given_up : static_cast<Direction>(kept.choice);
}

// The keys that gave the search up are read once it has let go of the console.
Direction given_up_or(Direction chosen) {
    if (chosen == frame_given_up && search_given_up) search_given_up();
    return chosen;
}

}  // namespace

// A recording that keeps decisions (format 3) keeps each search's outcome: a
// replay takes it as recorded, or makes the search again on the node budget
// it kept and checks it. Otherwise the search takes its clock readings and
// looks at the keys through the console as ever, recorded or replayed.
Direction strong_direction(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                           int16_t ball_count, long double think_seconds) {
    strong_decisions++;
    const bool kept = journal_keeps_decisions();
    const bool replayed = kept && replaying();
    strong_single_entries = replaying() && !kept;
    KeptDecision recorded{};
    if (replayed) {
        recorded = replay_decision();
        if (!replay_decides_again) return given_up_or(taken_as_recorded(recorded));
    }
    const JournalState held = kept ? hold_journal() : journal_state;
    run.node_budget = replayed ? recorded.nodes : strong_node_budget;
    run.budget_gives_up = replayed && recorded.choice == decision_given_up;
    const Direction chosen = think(arena, worms, balls, ball_count, think_seconds);
    run.node_budget = 0;
    if (kept) {
        release_journal(held);
        const KeptDecision made = decision_of(chosen);
        if (replayed) check_decision(made, recorded);
        else note_decision(made);
    }
    return given_up_or(chosen);
}

Direction strong_controller() {
    int16_t ball_count = settings.balls_amount;
    if (ball_count < 0) ball_count = 0;
    if (ball_count > ball_capacity) ball_count = ball_capacity;
    const Body* worms[2] = {&worm_1, &worm_2};
    // A recording of format 2 was made before levels and keeps every clock
    // reading of the search: its replay plays the strong computer of then.
    const bool before_levels = replaying() && !journal_keeps_decisions();
    return level_direction(strong_levels[before_levels ? 0 : strong_level], level_memory, arena, worms, balls,
                           ball_count, strong_think_seconds(settings.speed));
}

long double strong_think_seconds(int16_t speed) {
    if (strong_think_ms > 0) return strong_think_ms / 1000.0L;
    return strong_think_percent / 100.0L / (speed > 0 ? speed : 1);
}

Direction opponent_controller() {
    return opponent_kind == opponent_strong ? strong_controller() : computer_controller();
}
