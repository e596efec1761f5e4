// The computers that steer worm 1 in solo, once per frame: a private snapshot
// of the match, the body step both searches make on it, the classic
// depth-limited minimax search and what the strong one is given.
#pragma once
#include <cstdint>
#include "engine/engine.h"

constexpr int body_pool_size = 2 + ball_capacity;  // worm 1, worm 2, the balls

// The snapshot holds the body pool in one form: the pool has no Body records
// (no body_pool of its own, and so no init_body_pool to reserve it at start-up);
// pool entry b is row b of cells, lengths and directions. cells holds a body's
// segments as arena cell indexes, shifted by the depth (head at index depth).
// The search reads and writes nothing else; the colour is never copied.
struct SearchSnapshot {
    CellCode search_arena[arena_cells];  // same layout as the match arena
    CellIndex cells[body_pool_size][body_segments];
    int16_t lengths[body_pool_size];
    Direction directions[body_pool_size];
    int16_t body_count;  // balls in play + 2
    int16_t depth;       // frames the snapshot was shifted for
};

// Called now and then during a search (every listen_interval nodes or so), so
// that the program can show the field and take in keys while the computer
// thinks. A true answer gives the search up: choose_direction then answers
// frame_given_up and the frame is not played.
typedef bool (*SearchListener)();
// Called once a search is given up, after it has let go of the console: the
// program reads the keys that ended it.
typedef void (*GivenUpHook)();
constexpr uint64_t listen_interval = 1 << 18;  // about a millisecond of search

// Program-wide state of the opponent, defined once in opponent/state.cpp.
extern SearchSnapshot search_snapshot;  // static storage: nothing to reserve at start-up
extern Direction chosen_direction;      // up at start, kept across frames and matches
extern uint64_t minimax_calls;          // every minimax node ever entered
extern SearchListener search_listener;  // null: nobody listens
extern GivenUpHook search_given_up;     // null: nothing to do

// What a body's move on the snapshot changed, for taking it back.
struct BodyStep {
    CellIndex cell, tail;
    int16_t length;  // as before the move
    CellCode old;    // what the cell moved onto held
};

// Body b's move onto a cell next to its head, or onto the head itself (the stay
// move): the new head goes one segment below the current one, and the tail cell
// is given up unless the body eats a hard sign. Every move of both searches is
// this one; the direction is the caller's.
inline __attribute__((always_inline)) BodyStep step_body(int cell, int frames_left, int b) {
    SearchSnapshot& s = search_snapshot;
    CellIndex* seg = s.cells[b] + frames_left;  // seg[0] is the current head
    BodyStep m{static_cast<CellIndex>(cell), 0, s.lengths[b], s.search_arena[cell]};
    s.search_arena[cell] = cell_head;
    seg[-1] = static_cast<CellIndex>(cell);
    // A stay move leaves a repeated pair that is dropped when it reaches the tail.
    int kept = m.length;
    while (kept > 0 && seg[kept - 1] == seg[kept]) kept--;
    m.tail = seg[kept];
    if (m.old == cell_hard_sign) {
        s.lengths[b] = static_cast<int16_t>(kept + 1);
    } else {
        s.lengths[b] = static_cast<int16_t>(kept);
        s.search_arena[m.tail] = cell_empty;
    }
    return m;
}

// A tail given back reads as a head: the search tells neither from the body.
inline __attribute__((always_inline)) void unstep_body(int b, const BodyStep& m) {
    SearchSnapshot& s = search_snapshot;
    s.lengths[b] = m.length;
    if (m.old != cell_hard_sign) s.search_arena[m.tail] = cell_head;
    s.search_arena[m.cell] = m.old;
}

void take_snapshot(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                   int16_t ball_count, int16_t depth);

Direction computer_controller();
Direction choose_direction(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                           int16_t ball_count, int16_t depth);


// ---- The strong computer ----
// An iteratively deepened alpha-beta search of whole frames that judges goals
// and the balls' prospects; it ignores the tree depth and thinks for a share
// of the frame (or strong_think_ms) on think_clock, so that a recording, which
// keeps every clock reading, replays its choices exactly.
enum OpponentKind : uint8_t { opponent_classic, opponent_strong };

constexpr uint64_t strong_check_interval = 1 << 11;  // most nodes between looks at the clock
constexpr uint64_t strong_check_least = 1 << 6;      // fewest, when the deadline is near
constexpr uint64_t strong_listen_nodes = 1 << 12;    // nodes between calls of the listener
constexpr long double strong_margin_share = 0.1L;   // of the think time, kept back for the way out
constexpr long double strong_least_share = 0.25L;   // of the think time, whatever the last search overran
constexpr int strong_think_percent = 60;        // of the frame period, unless strong_think_ms is set
constexpr int32_t most_think_ms = 60000;

struct StrongReport {
    int depth;            // the deepest iteration finished, in frames
    uint64_t nodes;       // nodes of the last search
    long double seconds;  // its time on think_clock
};

typedef long double (*ThinkClock)();

// Program-wide state of the strong computer, defined in opponent/state.cpp.
extern OpponentKind opponent_kind;   // solo's --opponent; classic unless asked
extern int32_t strong_think_ms;      // solo's --think; 0: strong_think_percent of the frame
extern ThinkClock think_clock;       // clock_seconds; a headless tool may count nodes instead
extern StrongReport strong_report;
extern uint64_t strong_calls;       // every node of the strong search ever entered
extern uint64_t strong_decisions;   // every strong_direction call, for what a replay says
extern long double strong_overrun;  // seconds the last search took beyond its share: the next one's less
// When the frame the search is for was due to begin, on think_clock (0: not
// known): the search ends within its share of the frame as scheduled, so that
// a frame begun late, by a machine that held the program off, catches up.
extern long double strong_frame_began;
// For a search that ends by its tree, not its time (the bench's signature):
// a node budget (0: the clock decides) and the deepest iteration (0: strong_most_frames).
extern uint64_t strong_node_budget;
extern int strong_depth_cap;
constexpr int strong_most_frames = max_tree_depth;
// Worm 1 of the search is the worm that moves second in the frame (the
// tournament's worm 2, seen mirrored): the other has made this frame's move.
extern bool strong_moves_second;

Direction strong_direction(const CellCode* arena, const Body* const worms[2], Body* const* balls,
                           int16_t ball_count, long double think_seconds);
long double strong_think_seconds(int16_t speed);
Direction strong_controller();
Direction opponent_controller();  // the classic or the strong computer, as opponent_kind says

// ---- Levels of the strong computer ----
// Each level is a handicap a player would take for a human opponent's: it
// sees the field some frames late, turns at most once in so many frames,
// looks no deeper than so many frames, blurs its judgement with noise drawn
// from the match's random source (so a recording replays it). Level 9 has
// none of them; level 0, for the tournament only, is the strong computer as
// it judged before levels (no reach round walls, no ball first by its threat).
constexpr int strongest_level = 9;
constexpr int most_seen_late = 6;  // frames: a beginner's 0.6 s at 10 fps

struct StrongLevel {
    int8_t seen_late;     // frames behind the field it acts on
    int8_t turn_every;    // fewest frames from one turn of its own to the next (1: any frame)
    int8_t depth_cap;     // deepest iteration, frames
    int16_t noise;        // its judgement of a position off by up to so much either way
    bool full_judgement;  // level 9's reach and threats
    // What a frame nearer a ball going nowhere is worth while no ball
    // threatens (a threat's frame: 3). At 3 a worm kept beside such a ball
    // for ever, the frames to it worth more than the toss it would make.
    int8_t calm_weight = 3;
};
extern const StrongLevel strong_levels[strongest_level + 1];

// What a level keeps from frame to frame: the fields it saw (a ring, newest
// at newest), and how long since it last turned.
struct SeenField {
    CellCode arena[arena_cells];
    Body bodies[2 + ball_capacity];  // worm 1, worm 2, the balls
    Body* ball_table[ball_capacity];
    int16_t ball_count;
};
struct LevelMemory {
    SeenField seen[most_seen_late + 1];
    int newest, filled;
    int since_turn;  // frames since its own last turn
};

// The search the next strong_direction makes: its depth cap, noise (and the
// seed of its noise, drawn once a decision) and judgement. strong_levels[9]
// unless a level sets it.
struct StrongJudgement {
    int depth_cap;
    int32_t noise;
    uint64_t noise_seed;
    bool full;
    int calm_weight;
};

extern int strong_level;                  // solo's --level: 1..9, 9 unless asked
extern LevelMemory level_memory;          // solo's computer's
extern StrongJudgement strong_judgement;  // what the next search plays at

void forget_seen(LevelMemory& memory);  // a new match: nothing seen, no turn made
// The strong computer at a level: its handicaps around strong_direction. The
// same draws from the match's random source whether the search runs or a
// replay takes its recorded decision.
Direction level_direction(const StrongLevel& level, LevelMemory& memory, const CellCode* arena,
                          const Body* const worms[2], Body* const* balls, int16_t ball_count,
                          long double think_seconds);
