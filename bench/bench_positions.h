// The fixed positions of the opponent's bench and its signature, the node count
// of their searches: shared by the bench and by the test that holds the figure.
//
// Positions, all built deterministically:
//  - early match: the field as a match starts (walls of length 10 in columns
//    35..44, worm 1 at (59, 25), worm 2 at (19, 25), every ball at (79, 25),
//    unmarked), then the opening frames played by hand with the engine's step
//    (straight on, else a coin for left or right first, then back, else lose
//    the tail), both worms heading up and a fixed coin sequence;
//  - mid match: worms and balls as random chains from a fixed seed in columns
//    45..69, a few hard signs, the same walls.
// Early match here is three frames in: worm 1 at (59, 22), worm 2 at (19, 22),
// four balls gone from (79, 25) each frame and the rest still stacked there.
#pragma once
#include <cstring>
#include "opponent/opponent.h"

namespace bench_positions {

struct Position {
    CellCode arena[arena_cells];
    Body worms[2];
    Body ball_bodies[ball_capacity];
    Body* ball_table[ball_capacity];
    int16_t ball_count;
};

struct Rng {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

inline CellPos neighbour(CellPos p, int d) {
    int x = p.column, y = p.row;
    if (d == dir_up) y = (y + 48) % 49;
    if (d == dir_right) x = (x + 1) % 80;
    if (d == dir_down) y = (y + 1) % 49;
    if (d == dir_left) x = (x + 79) % 80;
    return CellPos{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

inline CellCode& at(Position& p, CellPos c) { return p.arena[cell_index(c.column, c.row)]; }

inline bool open_code(CellCode c) { return c == cell_empty || c == cell_hard_sign; }

inline void clear_field(Position& p) {
    std::memset(p.arena, cell_empty, sizeof p.arena);
    for (int column = 35; column <= 44; column++) {
        for (int r = 0; r < 10; r++) {
            p.arena[cell_index(column, r)] = cell_wall;
            p.arena[cell_index(column, 48 - r)] = cell_wall;
        }
    }
    for (int j = 0; j < ball_capacity; j++) p.ball_table[j] = &p.ball_bodies[j];
}

// One body's step in the engine's manner, the coin taken from rng.
inline void step(Position& p, Body& body, Rng& coin) {
    CellPos target = neighbour(body.segments[0], body.direction);
    if (!open_code(at(p, target))) {
        int first = coin.below(2) == 0 ? 3 : 1;
        int tries[3] = {(body.direction + first) % 4, (body.direction + 4 - first) % 4, (body.direction + 2) % 4};
        bool found = false;
        for (int d : tries) {
            target = neighbour(body.segments[0], d);
            if (open_code(at(p, target))) {
                body.direction = static_cast<Direction>(d);
                found = true;
                break;
            }
        }
        if (!found) {
            if (body.length > 0) at(p, body.segments[body.length--]) = cell_empty;
            return;
        }
    }
    CellPos old_head = body.segments[0];
    if (at(p, target) == cell_hard_sign && body.length < max_body_length)
        body.length++;
    else
        at(p, body.segments[body.length]) = cell_empty;
    for (int i = body.length - 1; i >= 0; i--) body.segments[i + 1] = body.segments[i];
    body.segments[0] = target;
    if (body.length > 0) at(p, old_head) = cell_body;
    at(p, target) = cell_head;
}

inline void early_match(Position& p, int balls, int frames) {
    clear_field(p);
    Rng coin{7};
    p.worms[0] = Body{};
    p.worms[0].segments[0] = CellPos{59, 25};
    p.worms[1] = Body{};
    p.worms[1].segments[0] = CellPos{19, 25};
    p.ball_count = static_cast<int16_t>(balls);
    for (int j = 0; j < balls; j++) {
        p.ball_bodies[j] = Body{};
        p.ball_bodies[j].segments[0] = CellPos{79, 25};
    }
    for (int f = 0; f < frames; f++) {
        step(p, p.worms[0], coin);
        step(p, p.worms[1], coin);
        for (int j = 0; j < balls; j++) step(p, p.ball_bodies[j], coin);
    }
}

// A body as a self-avoiding walk from a free cell of the given columns.
inline void random_chain(Position& p, Body& body, Rng& rng, int first_column, int columns, int length) {
    CellPos c;
    do {
        c = CellPos{static_cast<int16_t>(first_column + rng.below(columns)), static_cast<int16_t>(rng.below(49))};
    } while (!open_code(at(p, c)));
    body = Body{};
    body.segments[0] = c;
    body.direction = static_cast<Direction>(rng.below(4));
    at(p, c) = cell_head;
    while (body.length < length) {
        int d = rng.below(4);
        bool found = false;
        CellPos n{};
        for (int t = 0; t < 4 && !found; t++) {
            n = neighbour(c, (d + t) % 4);
            found = open_code(at(p, n));
        }
        if (!found) break;
        c = n;
        body.segments[++body.length] = c;
        at(p, c) = cell_body;
    }
}

inline void mid_match(Position& p, uint64_t seed, int balls, int worm_length, int signs) {
    clear_field(p);
    Rng rng{seed};
    for (int i = 0; i < signs; i++) {
        int cell = rng.below(arena_cells);
        if (p.arena[cell] == cell_empty) p.arena[cell] = cell_hard_sign;
    }
    random_chain(p, p.worms[0], rng, 45, 25, worm_length);
    random_chain(p, p.worms[1], rng, 45, 25, worm_length / 2);
    p.ball_count = static_cast<int16_t>(balls);
    for (int j = 0; j < balls; j++) random_chain(p, p.ball_bodies[j], rng, 45, 25, rng.below(6));
}

// The search as the controller runs it, from a fresh snapshot.
inline uint64_t search(const Position& p, int depth) {
    const Body* worms[2] = {&p.worms[0], &p.worms[1]};
    uint64_t before = minimax_calls;
    choose_direction(p.arena, worms, p.ball_table, p.ball_count, static_cast<int16_t>(depth));
    return minimax_calls - before;
}

inline Position early_4, early_32, mid_a, mid_b, mid_c;

struct BenchCase {
    const Position* position;
    int depth;
};

inline const BenchCase bench_cases[] = {
    {&early_32, 9}, {&early_4, 10}, {&mid_a, 11}, {&mid_b, 10}, {&mid_c, 6},
};

inline void build_positions() {
    static bool built = false;
    if (built) return;
    built = true;
    early_match(early_4, 4, 3);
    early_match(early_32, 32, 3);
    mid_match(mid_a, 1, 4, 20, 40);
    mid_match(mid_b, 2, 8, 30, 60);
    mid_match(mid_c, 3, 16, 12, 80);
}

// The total node count of one search of every bench case.
inline uint64_t signature() {
    build_positions();
    uint64_t nodes = 0;
    for (const BenchCase& c : bench_cases) nodes += search(*c.position, c.depth);
    return nodes;
}

// A mid-match position from the first seed from 10 on that leaves worm 1 a
// choice: with one free way there is nothing to search.
inline void mid_match_with_choice(Position& p, int balls) {
    for (uint64_t seed = 10;; seed++) {
        mid_match(p, seed, balls, 20, 40);
        CellPos head = p.worms[0].segments[0];
        int free_ways = 0;
        for (int d = 0; d < 4; d++) free_ways += open_code(at(p, neighbour(head, d)));
        if (free_ways >= 2) return;
    }
}

inline Position strong_3, strong_8;

// The strong search to a fixed depth, its clock out of the way (a budget it
// never reaches): the nodes it takes, which any change to its tree, its order,
// its table or its judgement moves.
inline uint64_t strong_search(const Position& p, int depth, bool active) {
    const Body* worms[2] = {&p.worms[0], &p.worms[1]};
    const bool was_active = settings.active_ball;
    settings.active_ball = active;
    strong_node_budget = uint64_t(1) << 62;
    strong_depth_cap = depth;
    strong_direction(p.arena, worms, p.ball_table, p.ball_count, 1);
    strong_node_budget = 0;
    strong_depth_cap = 0;
    settings.active_ball = was_active;
    return strong_report.nodes;
}

struct StrongCase {
    const Position* position;
    int depth;
    bool active;
};

inline const StrongCase strong_cases[] = {
    {&early_4, 12, false}, {&early_32, 6, false}, {&strong_3, 11, false}, {&strong_8, 8, false},
    {&mid_c, 8, false},    {&early_32, 12, true}, {&strong_3, 10, true},  {&strong_8, 10, true},
};

// The total node count of the strong search of every strong case.
inline uint64_t strong_signature() {
    build_positions();
    static bool built = false;
    if (!built) {
        mid_match_with_choice(strong_3, 3);
        mid_match_with_choice(strong_8, 8);
        built = true;
    }
    uint64_t nodes = 0;
    for (const StrongCase& c : strong_cases) nodes += strong_search(*c.position, c.depth, c.active);
    return nodes;
}

}  // namespace bench_positions
