// The strong computer's parts as its search, evaluation, table and time
// management share them: the search under way, the position keys and the
// few helpers every part reads the snapshot with. Not for other folders:
// opponent.h is the strong computer's face.
#pragma once
#include "opponent/coin.h"
#include "opponent/opponent.h"

constexpr int32_t value_infinite = coin_infinite;
constexpr int32_t goal_weight = 256;          // one point scored
constexpr int strong_shift = strong_most_frames;  // the snapshot's shift: iterations run from here down
constexpr uint16_t far_away = 0xFFFF;
constexpr uint8_t most_clear_run = 0xFF;

// Keys of the position on the snapshot, relative to the root (whose key is 0):
// the cells taken or given up by bodies, the hard signs eaten, every body's
// head and direction, and whose ply it is (strong_table.cpp).
struct PositionKeys {
    uint64_t cell[arena_cells];
    uint64_t sign[arena_cells];
    uint64_t body[body_pool_size];
    uint64_t direction[body_pool_size][4];
    uint64_t turn[2];
};
extern const PositionKeys position_keys;

// SplitMix64's finish: every bit of z stirred into every bit of the result.
inline uint64_t scramble(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

inline uint64_t head_key(int b, int cell) { return position_keys.cell[cell] * position_keys.body[b]; }

// The search under way: all of it program-wide (strong_run, opponent/state.cpp),
// nothing allocated per node.
struct StrongRun {
    uint64_t hash;
    int leaf;  // the snapshot index at which this iteration's lines end
    bool active_balls;
    bool moves_second;  // no ply for the other worm in the first frame
    bool other_first;   // and the other worm's ply first in each frame after it
    // evaluation's view of the root (strong_eval.cpp)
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
    // Free cells straight ahead of each cell in each direction before a wall
    // (most_clear_run when the line has none): where a passive ball turns.
    uint8_t clear_run[4][arena_cells];
    // the level the search plays at (strong_judgement, taken as it starts)
    bool full_judgement;
    int32_t noise;
    uint64_t noise_seed;
    int32_t calm_weight;
    // time management's (strong_time.cpp), on strong_calls
    uint64_t first_node, next_check, next_listen;
    uint64_t node_budget;  // nonzero: stop at this node, not by the clock
    bool budget_gives_up;  // and give the search up there
    uint64_t stop_node;    // the node at which the search was stopped, 0 while it runs
    long double start, deadline;
    bool stopped, given_up;
};
extern StrongRun strong_run;

inline int neighbour(int cell, int direction) { return neighbour_table.cell[cell][direction]; }
inline bool open_at(int cell) { return is_passable(search_snapshot.search_arena[cell]); }
inline int column_of(int cell) { return position_table.cell[cell].column; }
inline int row_of(int cell) { return position_table.cell[cell].row; }

// Steps from a cell to the nearest hard sign not eaten on the line searched,
// and its cell; far_away when both signs nearest to it are eaten.
inline uint16_t steps_to_sign(int cell, int& target) {
    const CellCode* a = search_snapshot.search_arena;
    for (int k = 0; k < 2; k++) {
        const uint16_t steps = strong_run.sign_distance[k][cell];
        if (steps == far_away) return far_away;
        const int sign = strong_run.sign_cell[k][cell];
        if (a[sign] == cell_hard_sign) {
            target = sign;
            return steps;
        }
    }
    return far_away;
}

// ---- evaluation (strong_eval.cpp) ----
// The search from every hard sign at once that measures their distances:
// its frontier, the sign each frontier cell came from, and how many signs
// have reached each cell (opponent/state.cpp).
struct SignFlood {
    CellIndex frontier[2 * arena_cells], source[2 * arena_cells];
    uint8_t labels[arena_cells];
};
extern SignFlood sign_flood;
// What the field says before the search: lanes, guard zones, sign distances.
void prepare_evaluation();
int32_t evaluate();  // the position at the horizon, for worm 1

// ---- table (strong_table.cpp) ----
// One remembered position: its key, the search it belongs to, its value, the
// frames searched below it, what the value bounds and the best move.
struct StrongEntry {
    uint64_t key;
    int32_t value;
    uint16_t generation;
    uint8_t depth;
    uint8_t bound : 4, move : 4;
};
static_assert(sizeof(StrongEntry) == 16, "four entries a cache line");
static_assert(sizeof(StrongEntry[2]) == 32, "a bucket's two entries side by side");
// Two entries share a bucket: one kept for the deepest search of its position
// (the costliest to redo), one always taken by the newest, so that the many
// shallow lines near the horizon do not wash out the few deep ones near the root.
struct StrongBucket {
    StrongEntry deep, recent;
};
constexpr int strong_bucket_count = 1 << 19;  // a power of two (16 MiB)
extern StrongBucket strong_table[strong_bucket_count];
extern uint16_t strong_generation;  // one per search: older entries count as empty
extern bool strong_single_entries;  // the table as format 2's recordings were made with
enum Bound : uint8_t { bound_exact = 1, bound_lower = 2, bound_upper = 3 };
void new_table_search();  // the entries of earlier searches count as empty from now on
// The entry of this search for key, or null.
const StrongEntry* probe_table(uint64_t key);
void store_table(uint64_t key, int32_t value, int depth, Bound bound, int move);

// ---- time management (strong_time.cpp) ----
void start_clock(long double think_seconds);
void check_clock();  // cold: the clock, the budget and the listener, every so many nodes
inline void count_node() {
    if (++strong_calls >= strong_run.next_check) check_clock();
}
// Whether an iteration may begin after one of nodes that followed one of
// last_nodes, its first move having taken first_nodes: the best move so far
// must be searched to the end before the deadline.
bool next_iteration_fits(uint64_t first_nodes, uint64_t nodes, uint64_t last_nodes);
void stop_clock(long double think_seconds);  // the search is over: its time and the next budget
