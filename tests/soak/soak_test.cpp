// Soak: many long matches of solo and duel with random settings, keys, clocks
// and random numbers, the arena checked against the bodies after every frame.
//
// ZT_SOAK_SECONDS sets each program's budget (default 5; `make test` runs it
// under the sanitizers too), ZT_SOAK_LONGEST the frames of the longest match
// (default 6000; the script's key store ends a match near 20000). A long soak:
//     ZT_SOAK_SECONDS=3600 ZT_SOAK_LONGEST=20000 build/tests/soak_tests --gtest_filter='Soak.*'
// Every run prints its seed; ZT_SOAK_SEED=<seed> replays it match for match, given
// the same ZT_SOAK_LONGEST and enough seconds to reach the failing match (on the
// same side of a minute: longer runs add deep searches among many balls).
// A frame that runs past ZT_SOAK_SLOW seconds (default 20) is named while it runs.
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <gtest/gtest.h>
#include "scripted/scripted.h"
#include "engine/engine.h"
#include "opponent/opponent.h"
#include "frontend/frontend.h"
#include "frontend/settings.h"
#include "solo/solo.h"
#include "duel/duel.h"
#include "tests/frontend/support.h"

namespace {

// splitmix64: the same stream on every platform, so a seed replays anywhere.
struct Dice {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
};

struct SoakFault {
    std::string what;
};

constexpr int body_count = 2 + ball_capacity;  // worm 1, worm 2, the balls
constexpr int key_budget = 60000;  // the script holds 65536 keys between resets

// Figures of one program's soak, reported at the end or with a fault.
struct Figures {
    long matches = 0, frames = 0, checks = 0;
    long start_cell_overlaps = 0;  // checks where the balls' start cell was let off
    long wiped_hard_signs = 0;     // signs wiped off an unmarked start cell, still counted
    long limit_ends = 0;           // matches ended by a time or frag limit
    long pauses = 0, helps = 0;
    int longest_body = 0;
    double slowest_frame = 0;      // seconds, from one worm 1 turn to the next
};

// What the checker remembers from one check to the next.
struct Match {
    const Program* real;
    Program wrapped;
    Dice dice;
    uint64_t seed;
    int frame, planned_frames, keys_typed, ball_count;
    bool f10_typed;
    bool marked[body_count];  // has moved off its unmarked start cell
    int32_t last_score_1, last_score_2;
    int wiped;                // hard_sign_count less the signs on the field
    int wipe_candidates;      // start cells that held a sign at the last check
    const char* where;
};

Match match;
Figures figures;

// What the watchdog may read while a frame runs.
struct Watch {
    std::atomic<long> frame_serial{0};
    std::atomic<int64_t> frame_began{0};  // steady clock, nanoseconds
    std::atomic<int> frame_in_match{0};
    std::atomic<bool> running{false};
    std::mutex lock;
    std::string current;  // program, seed, match and settings of the match in play
};
Watch watch;

int64_t steady_nanoseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

void mark_frame() {
    const int64_t now = steady_nanoseconds();
    const double seconds = (now - watch.frame_began) / 1e9;
    if (match.frame > 1 && seconds > figures.slowest_frame) figures.slowest_frame = seconds;
    watch.frame_began = now;
    watch.frame_in_match = match.frame;
    ++watch.frame_serial;
}
std::chrono::steady_clock::time_point deadline;
int longest_match;

Body& body_at(int k) { return k == 0 ? worm_1 : k == 1 ? worm_2 : *balls[k - 2]; }
CellPos start_of(int k) { return k == 0 ? worm_1_start : k == 1 ? worm_2_start : ball_start; }
bool same_cell(CellPos a, CellPos b) { return a.column == b.column && a.row == b.row; }

bool neighbours(CellPos a, CellPos b) {
    const int dc = (a.column - b.column + arena_columns) % arena_columns;
    const int dr = (a.row - b.row + arena_rows) % arena_rows;
    return (dr == 0 && (dc == 1 || dc == arena_columns - 1)) || (dc == 0 && (dr == 1 || dr == arena_rows - 1));
}

bool wall_cell(int column, int row) {
    int length = settings.wall_length > max_wall_length ? max_wall_length : settings.wall_length;
    if (column < wall_first_column || column > wall_last_column) return false;
    return row < length || arena_rows - 1 - row < length;
}

[[noreturn]] __attribute__((format(printf, 1, 2))) void fault(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw SoakFault{text};
}

// The balls' shared start cell is the one place where the arena may disagree with
// the bodies: a ball waiting there unmarked lets others in, and when it leaves it
// empties the cell (or marks it as its own) whoever has come in meanwhile.
bool start_cell_let_off(int cell) {
    return match.ball_count >= 2 && cell == cell_index(ball_start.column, ball_start.row);
}

// The invariants between any two moves of a frame.
void check_state(const char* where) {
    match.where = where;
    ++figures.checks;
    static uint16_t heads[arena_cells], segments[arena_cells];  // many only on the let-off cell
    std::fill(heads, heads + arena_cells, 0);
    std::fill(segments, segments + arena_cells, 0);
    const int bodies = 2 + match.ball_count;
    for (int k = 0; k < bodies; ++k) {
        const Body& body = body_at(k);
        if (body.length < 0 || body.length > max_body_length) fault("body %d: length %d", k, body.length);
        if (body.direction < dir_up || body.direction > dir_left) fault("body %d: direction %d", k, body.direction);
        if (body.length > figures.longest_body) figures.longest_body = body.length;
        for (int i = 0; i <= body.length; ++i) {
            const CellPos p = body.segments[i];
            if (p.column < 0 || p.column >= arena_columns || p.row < 0 || p.row >= arena_rows)
                fault("body %d segment %d off the field at %d,%d", k, i, p.column, p.row);
            if (i > 0 && !neighbours(p, body.segments[i - 1]))
                fault("body %d: segments %d and %d are not neighbours", k, i - 1, i);
        }
        if (!match.marked[k]) {
            if (same_cell(body.segments[0], start_of(k)) && body.length == 0) continue;
            match.marked[k] = true;  // its first move
        }
        ++heads[cell_index(body.segments[0].column, body.segments[0].row)];
        for (int i = 1; i <= body.length; ++i) ++segments[cell_index(body.segments[i].column, body.segments[i].row)];
    }

    int signs = 0;
    for (int column = 0; column < arena_columns; ++column)
        for (int row = 0; row < arena_rows; ++row) {
            const int cell = cell_index(column, row);
            const CellCode code = arena[cell];
            if (code == cell_hard_sign) ++signs;
            const bool known = code == cell_empty || code == cell_wall || code == cell_head || code == cell_body ||
                               code == cell_hard_sign;
            if (!known)
                fault("cell %d,%d holds code %d", column, row, code);
            if (wall_cell(column, row) != (code == cell_wall))
                fault("cell %d,%d: wall %d where the layout says %d", column, row, code == cell_wall,
                      wall_cell(column, row));
            const bool agrees = heads[cell] + segments[cell] == 0 ? code != cell_head && code != cell_body
                              : heads[cell] == 1 && segments[cell] == 0 ? code == cell_head
                              : heads[cell] == 0 && segments[cell] == 1 ? code == cell_body
                              : false;
            if (agrees) continue;
            if (start_cell_let_off(cell)) {
                ++figures.start_cell_overlaps;
                continue;
            }
            fault("cell %d,%d holds %d with %d heads and %d segments on it", column, row, code, heads[cell],
                  segments[cell]);
        }

    // Only a sign wiped off an unmarked start cell leaves the count above the field.
    const int wiped = hard_sign_count - signs;
    if (wiped < match.wiped || wiped > match.wiped + match.wipe_candidates)
        fault("hard_sign_count %d with %d signs on the field (%d wiped before, %d could be)", hard_sign_count,
              signs, match.wiped, match.wipe_candidates);
    figures.wiped_hard_signs += wiped - match.wiped;
    match.wiped = wiped;
    const int amount = settings.hard_sign_amount > 0 ? settings.hard_sign_amount : 0;
    if (hard_sign_count > amount) fault("hard_sign_count %d above the amount %d", hard_sign_count, amount);
    match.wipe_candidates = 0;
    for (int k = 0; k < bodies; ++k) {
        const CellPos s = start_of(k);
        const int cell = cell_index(s.column, s.row);
        if (arena[cell] != cell_hard_sign) continue;
        if (!match.marked[k] || (k >= 2 && start_cell_let_off(cell))) {
            ++match.wipe_candidates;
            if (k >= 2) break;  // the balls share one cell
        }
    }

    if (score_1 < match.last_score_1 || score_2 < match.last_score_2)
        fault("scores fell from %d :: %d to %d :: %d", match.last_score_1, match.last_score_2, score_1, score_2);
    match.last_score_1 = score_1;
    match.last_score_2 = score_2;
}

long double now() { return clock_seconds(); }

void type_key(long double at, int code) {
    script_key_at(at, code);
    ++match.keys_typed;
}
void type_extended(long double at, int code) {
    type_key(at, key_extended);
    type_key(at, code);
}

// One whole key press of any kind, the kind the terminal may send.
void type_any_press(long double at) {
    Dice& dice = match.dice;
    static const int arrows[4] = {key_up, key_down, key_left, key_right};
    static const char letters[] = "wasdeWASDEqxzQ019 \x1b\x08";
    const int kind = dice.below(100);
    if (kind < 35) type_extended(at, arrows[dice.below(4)]);
    else if (kind < 65) type_key(at, letters[dice.below(sizeof letters - 1)]);
    else if (kind < 72) type_key(at, key_enter);
    else if (kind < 85) type_key(at, dice.between(1, 255));
    else if (kind < 97) type_extended(at, dice.between(0, 255));
    else type_key(at, key_extended);  // a stray prefix: the next code is taken as its second
}

// This frame's keys, typed before the paced controller reads them. They end in
// Enter, so that a time limit's line input in this frame ends.
void type_frame_keys() {
    Dice& dice = match.dice;
    if (dice.chance(3)) script_set_clock(now() + dice.between(0, 600) / 10.0L);  // a slow frame
    long double at = now();
    const bool last = match.frame >= match.planned_frames || match.keys_typed > key_budget ||
                      std::chrono::steady_clock::now() > deadline;
    const int presses = dice.chance(50) ? 0 : dice.between(1, 4);
    for (int i = 0; i < presses; ++i) {
        const int kind = dice.below(1000);
        if (kind < 15) {  // pause or help; the next press ends it, perhaps much later
            if (kind < 10) {
                type_key(at, ' ');
                ++figures.pauses;
            } else {
                type_extended(at, key_f1);
                ++figures.helps;
            }
            if (dice.chance(30)) at += dice.between(1, 1000) / 10.0L;
            type_any_press(at);
        } else if (kind < 16 && dice.chance(10)) {
            type_extended(at, key_f10);  // the odd early end
            match.f10_typed = true;
        } else {
            type_any_press(at);
        }
    }
    if (last) {
        type_extended(at, key_f10);
        match.f10_typed = true;
    }
    // A stray prefix takes the next code as its second; a time limit's line input
    // needs one Enter after that.
    type_key(at, key_enter);
    if (settings.time_limit > 0) type_key(at, key_enter);
}

// The checks run inside the controllers, so the engine's frame is the real one:
// at worm 1's turn the last frame is done and this frame's hard sign is placed.
Direction soak_controller_1() {
    ++match.frame;
    ++figures.frames;
    mark_frame();
    check_state("frame start");
    if (match.real->paced_worm == 1) type_frame_keys();
    return match.real->controller_1();
}

Direction soak_controller_2() {
    check_state("after worm 1");
    if (match.real->paced_worm == 2) type_frame_keys();
    const Direction d = match.real->controller_2();
    if (settings.frag_limit > 0) type_key(now(), key_enter);  // for the frag limit's line input
    return d;
}

int16_t any_int16(Dice& dice) { return static_cast<int16_t>(dice.between(-32768, 32767)); }

uint64_t run_seed() {
    const char* text = std::getenv("ZT_SOAK_SEED");
    if (text && *text) return std::strtoull(text, nullptr, 0);
    return (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
}

double budget_seconds() {
    const char* text = std::getenv("ZT_SOAK_SECONDS");
    const double seconds = text && *text ? std::atof(text) : 5.0;
    return seconds > 0 ? seconds : 5.0;
}

double slow_seconds() {
    const char* text = std::getenv("ZT_SOAK_SLOW");
    const double seconds = text && *text ? std::atof(text) : 20.0;
    return seconds > 0 ? seconds : 20.0;
}

int longest_frames() {
    const char* text = std::getenv("ZT_SOAK_LONGEST");
    const int frames = text && *text ? std::atoi(text) : 6000;
    return frames > 400 ? frames : 400;
}

// The computer's search branches on every ball that is blocked, so a deep search
// among many balls can take seconds a frame (minutes under the sanitizers); a
// run shorter than a minute leaves that mix to the long ones.
constexpr int deep_search_depth = 3, deep_search_balls = 12;
constexpr double deep_search_budget = 60;

void random_settings(Dice& dice, bool solo, bool heavy) {
    Settings& s = settings;
    s.background_color = static_cast<uint16_t>(dice.below(16) * 4096);
    uint16_t* colors[5] = {&s.worm1_color, &s.worm2_color, &s.ball_color, &s.hard_sign_color, &s.wall_color};
    for (uint16_t* color : colors) *color = static_cast<uint16_t>(dice.below(16) * 256);
    const int speed = dice.below(10);
    s.speed = speed < 2 ? 0
            : speed < 7 ? static_cast<int16_t>(dice.between(1, 1001))
            : speed < 9 ? 32767
                        : any_int16(dice);
    const int signs = dice.below(10);
    s.hard_sign_amount = signs < 2 ? 0 : signs < 6 ? static_cast<int16_t>(dice.between(1, 60))
                       : signs < 9 ? static_cast<int16_t>(dice.chance(50) ? 4000 : 32767) : any_int16(dice);
    s.active_ball = dice.chance(50);
    s.nevtupik = dice.chance(50);
    s.wall_length = dice.chance(90) ? static_cast<int16_t>(dice.between(0, 49)) : any_int16(dice);
    s.balls_amount = dice.chance(90) ? static_cast<int16_t>(dice.between(0, 32)) : any_int16(dice);
    s.time_limit = dice.chance(75) ? 0 : dice.chance(90) ? static_cast<int16_t>(dice.between(1, 5)) : any_int16(dice);
    s.frag_limit = dice.chance(70) ? 0 : dice.chance(90) ? dice.between(1, 300) : dice.between(-1000, 100000);
    s.tree_depth = solo ? static_cast<int16_t>(dice.between(0, 4)) : 0;
    if (!heavy && s.tree_depth >= deep_search_depth && s.balls_amount > deep_search_balls)
        s.balls_amount = static_cast<int16_t>(dice.between(0, deep_search_balls));
    clamp_settings(s);  // as every way into the settings does: the file, the menu
}

std::string describe_settings() {
    const Settings& s = settings;
    char text[256];
    std::snprintf(text, sizeof text,
                  "speed %d, hard signs %d, active ball %d, wall %d, balls %d, nevtupik %d, time limit %d, "
                  "frag limit %" PRId32 ", tree depth %d",
                  s.speed, s.hard_sign_amount, s.active_ball, s.wall_length, s.balls_amount, s.nevtupik,
                  s.time_limit, s.frag_limit, s.tree_depth);
    return text;
}

// One match through the menu's start, from a fresh script; the key queues and
// the frame period carry over from the match before, as in a real run.
void play_match(const Program& program, Dice& run_dice) {
    match.real = &program;
    match.wrapped = program;
    match.wrapped.controller_1 = soak_controller_1;
    match.wrapped.controller_2 = soak_controller_2;
    match.seed = run_dice.next();
    match.dice = Dice{match.seed};
    Dice& dice = match.dice;
    script_reset();
    seed_random(static_cast<uint32_t>(dice.next()));
    for (int i = 0; i < 64; ++i)  // edge values among the draws
        if (dice.chance(5)) script_random(dice.chance(50) ? 0.0 : 0.99999999999);
    script_set_clock(dice.between(0, 86400 * 3) + dice.below(100) / 100.0L);
    random_settings(dice, &program == &solo_program, budget_seconds() >= deep_search_budget);
    match.ball_count = balls_in_play();
    match.planned_frames = dice.chance(80) ? dice.between(1, 400) : dice.between(400, longest_match);
    match.frame = match.keys_typed = 0;
    match.f10_typed = false;
    std::fill(match.marked, match.marked + body_count, false);
    match.last_score_1 = match.last_score_2 = 0;
    match.wiped = match.wipe_candidates = 0;
    current_program = &match.wrapped;
    end_flag = false;
    set_mode(mode_menu);
    {
        std::lock_guard<std::mutex> hold(watch.lock);
        watch.current = std::string(&program == &solo_program ? "solo" : "duel") + " match " +
                        std::to_string(figures.matches + 1) +
                        " (seed " + std::to_string(match.seed) + "), " + describe_settings();
    }
    mark_frame();
    start_match();
    check_state("after the match");
    if (current_mode() != mode_menu || end_flag) fault("the match did not hand back the menu");
    if (!match.f10_typed) ++figures.limit_ends;
    ++figures.matches;
}

// Names a frame that runs long, while it runs: a search that never ends shows up
// here with what it takes to replay it.
void watch_frames(uint64_t seed) {
    const int64_t slow = static_cast<int64_t>(slow_seconds() * 1e9);
    long reported = -1;
    while (watch.running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long serial = watch.frame_serial;
        const int64_t began = watch.frame_began;
        if (serial == reported || steady_nanoseconds() - began < slow) continue;
        reported = serial;
        std::lock_guard<std::mutex> hold(watch.lock);
        std::fprintf(stderr, "soak: frame %d of run seed %" PRIu64 ", %s, has run for %.1f s\n",
                     watch.frame_in_match.load(), seed, watch.current.c_str(), (steady_nanoseconds() - began) / 1e9);
    }
}

void soak(const Program& program, const char* name, uint64_t tag) {
    reserve_match_storage();
    const uint64_t seed = run_seed();
    Dice run_dice{seed ^ tag};
    figures = Figures{};
    current_program = &program;
    frame_clock = FrameClock{};
    empty_queue(queue_1);
    empty_queue(queue_2);
    const auto begin = std::chrono::steady_clock::now();
    deadline = begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(budget_seconds()));
    longest_match = longest_frames();
    std::printf("soak %s: seed %" PRIu64 ", %.0f s\n", name, seed, budget_seconds());
    std::fflush(stdout);
    watch.running = true;
    std::thread watchdog(watch_frames, seed);
    std::string failure;
    try {
        while (std::chrono::steady_clock::now() < deadline) play_match(program, run_dice);
    } catch (const SoakFault& f) {
        failure = f.what;
    } catch (const ScriptExhausted&) {
        failure = "the front end read more keys than were typed";
    } catch (const FatalExit& e) {
        failure = "fatal report: " + e.report;
    }
    watch.running = false;
    watchdog.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("soak %s: seed %" PRIu64 ", %ld matches, %ld frames, %ld checks in %.1f s; "
                "slowest frame %.3f s, longest body %d cells; start cell let off %ld times, %ld hard signs wiped, %ld limit ends, "
                "%ld pauses, %ld helps\n",
                name, seed, figures.matches, figures.frames, figures.checks, seconds, figures.slowest_frame, figures.longest_body + 1,
                figures.start_cell_overlaps,
                figures.wiped_hard_signs, figures.limit_ends, figures.pauses, figures.helps);
    if (!failure.empty())
        FAIL() << name << ", seed " << seed << " (replay with ZT_SOAK_SEED=" << seed << " ZT_SOAK_SECONDS="
               << budget_seconds() << " ZT_SOAK_LONGEST=" << longest_match << "), match "
               << figures.matches + 1 << " (seed " << match.seed << "), frame " << match.frame << ", "
               << match.where << ": " << failure << "\n  settings: " << describe_settings();
}

TEST(Soak, SoloMatchesKeepTheArenaTrueToTheBodies) { soak(solo_program, "solo", 0x50100); }
TEST(Soak, DuelMatchesKeepTheArenaTrueToTheBodies) { soak(duel_program, "duel", 0xD0E1); }

}  // namespace
