// The strong computer's levels: the handicaps of each, and the controller
// that plays them around the search. What a level remembers of the fields it
// saw is the caller's (solo's in level_memory, the tournament's per side).
#include <cstring>
#include "opponent/strong.h"

// seen late, turns at most every, depth cap, noise, level 9's judgement
const StrongLevel strong_levels[strongest_level + 1] = {
    {0, 1, strong_shift, 0, false},  // 0: the strong computer as it judged before levels
    {6, 7, 1, 1400, true},           // 1: a beginner: slow to see, slow to turn, a move ahead
    {4, 5, 2, 700, true},
    {2, 2, 4, 120, true},            // 3
    {2, 1, 5, 80, true},
    {1, 2, 5, 60, true},             // 5: a club player
    {1, 1, 7, 30, true},
    {0, 2, 6, 60, true},             // 7: sees at once, still turns every other frame
    {0, 1, 6, 60, true},
    {0, 1, strong_shift, 0, true, 1},  // 9: the strong computer
};

void forget_seen(LevelMemory& memory) {
    memory.newest = 0;
    memory.filled = 0;
    memory.since_turn = 1 << 20;  // free to turn at once
}

namespace {

// What the search plays at for a level; the noise's seed is drawn apart.
StrongJudgement judgement_of(const StrongLevel& level) {
    return StrongJudgement{level.depth_cap, level.noise, 0, level.full_judgement, level.calm_weight};
}

void copy_body(const Body& from, Body& to) {
    to.length = from.length;
    to.direction = from.direction;
    to.color = from.color;
    if (from.length >= 0) std::memcpy(to.segments, from.segments, sizeof(CellPos) * (from.length + 1));
}

// This frame's field into the ring, the oldest out.
void remember(LevelMemory& memory, const CellCode* arena, const Body* const worms[2], Body* const* balls,
              int16_t ball_count) {
    memory.newest = (memory.newest + 1) % (most_seen_late + 1);
    if (memory.filled < most_seen_late + 1) memory.filled++;
    SeenField& f = memory.seen[memory.newest];
    std::memcpy(f.arena, arena, sizeof f.arena);
    copy_body(*worms[0], f.bodies[0]);
    copy_body(*worms[1], f.bodies[1]);
    for (int j = 0; j < ball_count; j++) {
        copy_body(*balls[j], f.bodies[2 + j]);
        f.ball_table[j] = &f.bodies[2 + j];
    }
    f.ball_count = ball_count;
}

// The field as seen so many frames ago, or the oldest there is.
const SeenField& seen_ago(const LevelMemory& memory, int frames) {
    if (frames > memory.filled - 1) frames = memory.filled - 1;
    return memory.seen[(memory.newest + most_seen_late + 1 - frames) % (most_seen_late + 1)];
}

}  // namespace

Direction level_direction(const StrongLevel& level, LevelMemory& memory, const CellCode* arena,
                          const Body* const worms[2], Body* const* balls, int16_t ball_count,
                          long double think_seconds) {
    const Body& me = *worms[0];
    if (level.seen_late > 0) remember(memory, arena, worms, balls, ball_count);
    // Too soon after its last turn it keeps on, unless the way ahead is shut.
    const int ahead = neighbour_table.cell[cell_index(me.segments[0].column, me.segments[0].row)][me.direction];
    if (memory.since_turn + 1 < level.turn_every && is_passable(arena[ahead])) {
        memory.since_turn++;
        return me.direction;
    }
    strong_judgement = judgement_of(level);
    if (level.noise > 0)  // one draw a decision, outside the search: a recording keeps it
        strong_judgement.noise_seed = static_cast<uint64_t>(random_real() * 4294967296.0) + 1;
    Direction chosen;
    if (level.seen_late > 0) {
        const SeenField& f = seen_ago(memory, level.seen_late);
        const Body* seen_worms[2] = {&f.bodies[0], &f.bodies[1]};
        chosen = strong_direction(f.arena, seen_worms, f.ball_table, f.ball_count, think_seconds);
    } else {
        chosen = strong_direction(arena, worms, balls, ball_count, think_seconds);
    }
    strong_judgement = judgement_of(strong_levels[strongest_level]);
    if (chosen == frame_given_up) return chosen;
    // A field seen late may say to go back the way it came: no player means that.
    if (me.length > 0 && chosen == (me.direction + 2) % 4) chosen = me.direction;
    memory.since_turn = chosen == me.direction ? memory.since_turn + 1 : 0;
    return chosen;
}
