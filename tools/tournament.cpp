// Matches between computers, headless on the scripted console: two players
// from the classic computer at a depth, the strong one at a think time, an
// idle worm and a worm that turns at random, each match from its own seed,
// the sides alternated; prints wins, draws, losses and the margin.
//
// The strong computer's clock here counts its nodes (a set time per node), so
// a tournament is the same from the same seed on any machine and under any
// load; --real-clock gives it the machine's clock instead, to see whether a
// frame would be late. Measured times go to standard error, the results to
// standard output.
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "scripted/scripted.h"
#include "frontend/frontend.h"
#include "opponent/opponent.h"
#include "tools/mirror.h"

namespace {

enum PlayerKind { player_classic, player_strong, player_level, player_idle, player_random, player_human, player_challenger };

struct Player {
    PlayerKind kind;
    int level;     // the classic's depth, the strong's think time in ms (0: its share of the frame)
    int strength;  // the strong's level, 0 to 9 (0: as it judged before levels)
};

constexpr int most_round_players = 12;

struct Options {
    Player players[2];
    int matches = 20;
    uint32_t seed = 1;
    int frames = 1000;
    int32_t frags = 0;
    int balls = 3;
    bool active = false;
    bool nevtupik = true;
    int speed = 10;
    int wall_length = 10;
    int signs = 10;
    int jobs = 1;
    double node_ns = 0;  // 0: the calibrated figure
    bool real_clock = false;
    bool each = false;  // a line per match too
    Player round[most_round_players];  // --round-robin: every pair of these
    int round_players = 0;
};

// Nanoseconds a node of the strong search takes on a machine like the one it
// was calibrated on (a 3 GHz x86-64, one core of fifteen busy ones), so that
// its budget goes about as far as it does in play.
constexpr double calibrated_node_ns = 50;

Options options;

// What one match gives: the scores of player 0 and player 1, and per player
// the strong computer's deepest and summed depths, its searches and its
// longest think on its clock.
struct Result {
    int32_t score[2];
    int32_t frames;
    int32_t deepest[2];
    int64_t depth_sum[2];
    int32_t searches[2];
    double longest_think[2];       // ms on the strong's clock
    double longest_wall[2];        // ms on the machine's clock, any computer
    double strong_wall_ms;         // the strong's moves on the machine's clock, summed
    uint64_t strong_nodes;
};

struct Side {
    const Player* player;
    int index;  // 0 or 1: which player of the tournament
    Direction chosen;  // the classic's chosen direction, kept per side
    uint64_t random_state;
    LevelMemory* memory;  // the strong's, per side
    KeyQueue typed;       // the human-like player's keys
};

Side sides[2];     // by worm
Result current;
int32_t frames_played;
long double clock_base;

uint64_t next_random(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

long double counted_clock() {
    return clock_base + static_cast<long double>(strong_calls) * options.node_ns * 1e-9L;
}

long double machine_clock() {
    return std::chrono::duration<long double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int16_t ball_count() { return static_cast<int16_t>(settings.balls_amount); }

// The computers see worm 2's match mirrored: columns c and 79 - c swapped,
// right and left swapped, worm 2 as worm 1.
Direction computer_move(Side& side, int worm) {
    static MirrorView view;
    const CellCode* field = arena;
    const Body* worms[2] = {&worm_1, &worm_2};
    Body* const* ball_table = balls;
    if (worm == 2) {
        mirror_match(arena, worms, balls, ball_count(), view);
        field = view.arena;
        worms[0] = &view.worms[0];
        worms[1] = &view.worms[1];
        ball_table = view.ball_table;
    }
    const auto first = std::chrono::steady_clock::now();
    Direction d;
    const int who = side.index;
    if (side.player->kind == player_classic) {
        chosen_direction = side.chosen;
        d = choose_direction(field, worms, ball_table, ball_count(), static_cast<int16_t>(side.player->level));
        side.chosen = chosen_direction;
    } else {
        const StrongLevel& level = strong_levels[side.player->strength];
        long double think = side.player->level > 0 ? side.player->level / 1000.0L : strong_think_seconds(settings.speed);
        strong_moves_second = worm == 2;  // worm 1 has made its move of the frame
        d = level_direction(level, *side.memory, field, worms, ball_table, ball_count(), think);
        strong_moves_second = false;
        current.searches[who]++;
        current.depth_sum[who] += strong_report.depth;
        if (strong_report.depth > current.deepest[who]) current.deepest[who] = strong_report.depth;
        double think_ms = static_cast<double>(strong_report.seconds) * 1e3;
        if (think_ms > current.longest_think[who]) current.longest_think[who] = think_ms;
    }
    double wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    if (side.player->kind != player_classic && strong_report.nodes > 0) {
        current.strong_wall_ms += wall_ms;
        current.strong_nodes += strong_report.nodes;
    }
    if (wall_ms > current.longest_wall[who]) current.longest_wall[who] = wall_ms;
    return worm == 2 ? mirrored_direction(d) : d;
}

// ---- Players free of the computers' code ----

int wrapped_gap(int a, int b, int period) {
    int d = a > b ? a - b : b - a;
    return d > period / 2 ? period - d : d;
}

int steps_between(CellPos a, CellPos b) {
    return wrapped_gap(a.column, b.column, arena_columns) + wrapped_gap(a.row, b.row, arena_rows);
}

CellPos step_from(CellPos p, int d) {
    const int cell = neighbour_table.cell[cell_index(p.column, p.row)][d];
    return cell_position(cell);
}

// The free step that brings a head nearest a cell, straight on when it is as good.
Direction step_towards(const Body& body, CellPos target) {
    Direction best = body.direction;
    int best_steps = 1 << 20;
    for (int k = 0; k < 5; k++) {
        const int d = k == 0 ? body.direction : k - 1;
        const CellPos next = step_from(body.segments[0], d);
        if (!is_passable(arena[cell_index(next.column, next.row)])) continue;
        const int steps = steps_between(next, target);
        if (steps < best_steps) best_steps = steps, best = static_cast<Direction>(d);
    }
    return best;
}

// Whether a ball heads the other's way: worm 1 scores rightwards.
bool heads_against(const Body& ball, int worm) { return ball.direction == (worm == 1 ? dir_left : dir_right); }
bool heads_for(const Body& ball, int worm) { return ball.direction == (worm == 1 ? dir_right : dir_left); }

// As a person plays at 10 fps: every few frames a look, and a key for the
// way to the nearest ball it can turn its way (one heading for its own goal
// first), aimed ahead of the ball by half the way to it, where the ball will
// turn off it; the dead-end advice as any human worm gets it.
constexpr int human_reaction_frames = 3;

Direction human_move(Side& side, int worm, Body& body) {
    if (frames_played % human_reaction_frames == 0) {
        int nearest = -1, best = 1 << 20;
        for (int pass = 0; pass < 2 && nearest < 0; pass++)
            for (int j = 0; j < ball_count(); j++) {
                if (heads_for(*balls[j], worm) || (pass == 0 && !heads_against(*balls[j], worm))) continue;
                const int steps = steps_between(body.segments[0], balls[j]->segments[0]);
                if (steps < best) best = steps, nearest = j;
            }
        if (nearest >= 0) {
            const Body& ball = *balls[nearest];
            CellPos in_front = ball.segments[0];
            for (int k = 0; k < best / 2 + 1; k++) in_front = step_from(in_front, ball.direction);
            enqueue_command(side.typed, step_towards(body, in_front));
        }
    }
    return next_direction(body, side.typed);
}

// No search: the first cell of a ball's straight way that the worm can reach
// before the ball does, balls heading for the other's goal first.
Direction challenger_move(int worm, Body& body) {
    CellPos target{};
    int best_time = 1 << 20;
    bool found_threat = false;
    for (int pass = 0; pass < 2 && !found_threat; pass++) {
        for (int j = 0; j < ball_count(); j++) {
            const Body& ball = *balls[j];
            if ((pass == 0) != heads_against(ball, worm) || (pass == 1 && heads_for(ball, worm))) continue;
            CellPos p = ball.segments[0];
            for (int t = 1; t < arena_columns && t < best_time; t++) {
                p = step_from(p, ball.direction);
                if (!is_passable(arena[cell_index(p.column, p.row)])) break;
                if (steps_between(body.segments[0], p) <= t) {
                    best_time = t, target = p, found_threat = pass == 0;
                    break;
                }
            }
        }
    }
    return best_time < (1 << 20) ? step_towards(body, target) : body.direction;
}

Direction move_of(int worm) {
    Side& side = sides[worm - 1];
    Body& body = worm == 1 ? worm_1 : worm_2;
    switch (side.player->kind) {
    case player_idle: {
        static KeyQueue nothing_typed;
        return next_direction(body, nothing_typed);
    }
    case player_random:
        if (next_random(side.random_state) % 8 == 0)
            return static_cast<Direction>((body.direction + 1 + 2 * (next_random(side.random_state) % 2)) % 4);
        return body.direction;
    case player_human: return human_move(side, worm, body);
    case player_challenger: return challenger_move(worm, body);
    default: return computer_move(side, worm);
    }
}

Direction worm_1_controller() { return move_of(1); }

Direction worm_2_controller() {
    Direction d = move_of(2);
    if (++frames_played >= options.frames) end_flag = true;  // this frame still runs to its end
    return d;
}

void set_match_settings() {
    settings = Settings{};
    settings.worm1_color = 4 * 256;
    settings.worm2_color = 2 * 256;
    settings.ball_color = 15 * 256;
    settings.hard_sign_color = 14 * 256;
    settings.wall_color = 9 * 256;
    settings.speed = static_cast<int16_t>(options.speed);
    settings.hard_sign_amount = static_cast<int16_t>(options.signs);
    settings.active_ball = options.active;
    settings.wall_length = static_cast<int16_t>(options.wall_length);
    settings.balls_amount = static_cast<int16_t>(options.balls);
    settings.nevtupik = options.nevtupik;
    settings.time_limit = 0;
    settings.frag_limit = options.frags;
    settings.tree_depth = 0;
}

// Match i: its own seed; player 0 is worm 1 in even matches, worm 2 in odd ones.
Result play_match(int i) {
    current = Result{};
    uint32_t seed = options.seed * 1000003u + static_cast<uint32_t>(i) * 7919u;
    script_reset();
    seed_random(seed);
    script_key(key_enter);  // for the frag limit's "game over"
    set_match_settings();
    static LevelMemory memory[2];
    for (int worm = 0; worm < 2; worm++) {
        int who = (worm + i) % 2;
        sides[worm] = Side{&options.players[who], who, dir_up, seed * 2654435761ULL + static_cast<uint64_t>(worm),
                           &memory[worm], KeyQueue{}};
        forget_seen(memory[worm]);
    }
    frames_played = 0;
    clock_base = 0;
    run_match(worm_1_controller, worm_2_controller);
    current.frames = frames_played;
    current.score[sides[0].index] = score_1;
    current.score[sides[1].index] = score_2;
    return current;
}

// The whole of text as a decimal number within low..high: no sign where low is
// 0, nothing after it, nothing beyond the range.
bool read_number(const char* text, long long low, long long high, long long& value) {
    if (!text[0] || (low >= 0 && text[0] == '-')) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return *end == 0 && errno == 0 && value >= low && value <= high;
}

// A positive, finite real number, the whole of text.
bool read_real(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return text[0] && *end == 0 && errno == 0 && std::isfinite(value) && value > 0;
}

bool read_player(const char* text, Player& p) {
    const char* colon = std::strchr(text, ':');
    size_t name = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    long long number = 0;
    if (colon && !read_number(colon + 1, 0, most_think_ms, number)) return false;
    const int level = static_cast<int>(number);
    auto named = [&](const char* word) { return name == std::strlen(word) && std::strncmp(text, word, name) == 0; };
    if (named("classic")) {
        p = Player{player_classic, colon ? level : 4, 0};
        return p.level <= max_tree_depth;
    }
    if (named("strong") || named("baseline")) {
        p = Player{player_strong, level, named("strong") ? strongest_level : 0};
        return true;
    }
    if (named("level")) {
        p = Player{player_level, 0, level};
        return colon && level >= 1 && level <= strongest_level;
    }
    if (colon) return false;
    if (named("idle")) return p = Player{player_idle, 0, 0}, true;
    if (named("random")) return p = Player{player_random, 0, 0}, true;
    if (named("human")) return p = Player{player_human, 0, 0}, true;
    if (named("challenger")) return p = Player{player_challenger, 0, 0}, true;
    return false;
}

void describe(const Player& p, char* text, size_t capacity) {
    switch (p.kind) {
    case player_classic: std::snprintf(text, capacity, "classic depth %d", p.level); break;
    case player_strong:
        if (p.level > 0) std::snprintf(text, capacity, "%s %d ms", p.strength ? "strong" : "baseline", p.level);
        else std::snprintf(text, capacity, "%s %d%% of a frame", p.strength ? "strong" : "baseline", strong_think_percent);
        break;
    case player_level: std::snprintf(text, capacity, "level %d", p.strength); break;
    case player_idle: std::snprintf(text, capacity, "idle worm"); break;
    case player_random: std::snprintf(text, capacity, "random worm"); break;
    case player_human: std::snprintf(text, capacity, "human-like"); break;
    case player_challenger: std::snprintf(text, capacity, "challenger"); break;
    }
}

int usage(FILE* out = stderr) {
    std::fprintf(out,
                 "Usage: tournament [--a PLAYER] [--b PLAYER] [--matches N] [--seed S] [--frames F]\n"
                 "                  [--frags L] [--balls N] [--active 0|1] [--nevtupik 0|1] [--speed FPS]\n"
                 "                  [--walls LENGTH] [--signs N] [--jobs J] [--node-ns NS] [--real-clock]\n"
                 "                  [--each] [--round-robin PLAYER,PLAYER,...]\n"
                 "PLAYER: classic[:DEPTH] | strong[:MS] | baseline[:MS] | level:N | human | challenger\n"
                 "        | idle | random (default: --a strong --b classic:4)\n"
                 "strong is level 9, baseline the strong computer as it judged before levels,\n"
                 "human heads for the nearest ball it can turn its way and decides every 3 frames,\n"
                 "challenger heads for the first cell of a ball's way it can hold, searching nothing.\n"
                 "--round-robin plays --matches between every pair and rates every player (Elo).\n");
    return out == stderr ? 64 : 0;
}

bool read_options(int argc, char** argv) {
    options.players[0] = Player{player_strong, 0, strongest_level};
    options.players[1] = Player{player_classic, 4, 0};
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (std::strcmp(a, "--real-clock") == 0) {
            options.real_clock = true;
            continue;
        }
        if (std::strcmp(a, "--each") == 0) {
            options.each = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        long long n = 0;
        double real = 0;
        auto number = [&](long long low, long long high) { return read_number(v, low, high, n); };
        auto refused = [&]() { return std::fprintf(stderr, "tournament: refused: %s %s\n", a, v), false; };
        if (std::strcmp(a, "--a") == 0) {
            if (!read_player(v, options.players[0])) return refused();
        } else if (std::strcmp(a, "--round-robin") == 0) {
            char word[64];
            for (const char* at = v; *at;) {
                const char* comma = std::strchr(at, ',');
                size_t length = comma ? static_cast<size_t>(comma - at) : std::strlen(at);
                if (length == 0 || length >= sizeof word || options.round_players == most_round_players) return refused();
                std::memcpy(word, at, length);
                word[length] = 0;
                if (!read_player(word, options.round[options.round_players++])) return refused();
                at += length + (comma ? 1 : 0);
            }
            if (options.round_players < 2) return refused();
        } else if (std::strcmp(a, "--b") == 0) {
            if (!read_player(v, options.players[1])) return refused();
        } else if (std::strcmp(a, "--matches") == 0 && number(1, 100000)) {
            options.matches = static_cast<int>(n);
        } else if (std::strcmp(a, "--seed") == 0 && number(0, UINT32_MAX)) {
            options.seed = static_cast<uint32_t>(n);
        } else if (std::strcmp(a, "--frames") == 0 && number(1, 10000000)) {
            options.frames = static_cast<int>(n);
        } else if (std::strcmp(a, "--frags") == 0 && number(0, 1000000)) {
            options.frags = static_cast<int32_t>(n);
        } else if (std::strcmp(a, "--balls") == 0 && number(0, ball_capacity)) {
            options.balls = static_cast<int>(n);
        } else if (std::strcmp(a, "--active") == 0 && number(0, 1)) {
            options.active = n == 1;
        } else if (std::strcmp(a, "--nevtupik") == 0 && number(0, 1)) {
            options.nevtupik = n == 1;
        } else if (std::strcmp(a, "--speed") == 0 && number(1, 1001)) {
            options.speed = static_cast<int>(n);
        } else if (std::strcmp(a, "--walls") == 0 && number(0, max_wall_length)) {
            options.wall_length = static_cast<int>(n);
        } else if (std::strcmp(a, "--signs") == 0 && number(0, 1000)) {
            options.signs = static_cast<int>(n);
        } else if (std::strcmp(a, "--jobs") == 0 && number(1, 256)) {
            options.jobs = static_cast<int>(n);
        } else if (std::strcmp(a, "--node-ns") == 0 && read_real(v, real)) {
            options.node_ns = real;
        } else {
            return refused();
        }
    }
    if (options.node_ns <= 0) options.node_ns = calibrated_node_ns;
    return true;
}

// Every match, in worker processes that each take every jobs-th match and
// send their results back whole; gathered by match, so the figures do not
// depend on how many workers ran.
bool play_all(Result* results) {
    int jobs = options.jobs < options.matches ? options.jobs : options.matches;
    if (jobs <= 1) {
        for (int i = 0; i < options.matches; i++) results[i] = play_match(i);
        return true;
    }
    int pipes[256];
    pid_t workers[256];
    for (int w = 0; w < jobs; w++) {
        int fd[2];
        if (pipe(fd) != 0) return false;
        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fd[0]);
            for (int i = w; i < options.matches; i += jobs) {
                Result r = play_match(i);
                if (write(fd[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
            }
            _exit(0);
        }
        close(fd[1]);
        pipes[w] = fd[0];
        workers[w] = pid;
    }
    bool whole = true;
    for (int w = 0; w < jobs; w++) {
        for (int i = w; i < options.matches; i += jobs) {
            char* into = reinterpret_cast<char*>(&results[i]);
            size_t got = 0;
            while (got < sizeof(Result)) {
                ssize_t n = read(pipes[w], into + got, sizeof(Result) - got);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            if (got != sizeof(Result)) whole = false;
        }
        close(pipes[w]);
        int status = 0;
        waitpid(workers[w], &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) whole = false;
    }
    return whole;
}

// A pair's figures from its matches, printed as one table; the outcome of
// each match (1 a win of the first player, 0.5 a draw, 0 a loss) for the ratings.
struct Tally {
    int wins, draws, losses;
};

Tally report_pair(const Result* results) {
    int wins = 0, draws = 0, losses = 0, deepest = 0, searches = 0;
    double sum = 0, sum_squares = 0, think = 0, wall[2] = {0, 0};
    int64_t depth_sum = 0;
    double strong_ms = 0;
    uint64_t strong_nodes = 0;
    for (int i = 0; i < options.matches; i++) {
        const Result& r = results[i];
        strong_ms += r.strong_wall_ms;
        strong_nodes += r.strong_nodes;
        int margin = r.score[0] - r.score[1];
        if (options.each)
            std::printf("match %d: %d : %d, the first player as worm %d, %d frames\n", i, r.score[0], r.score[1],
                        i % 2 + 1, r.frames);
        wins += margin > 0;
        draws += margin == 0;
        losses += margin < 0;
        sum += margin;
        sum_squares += static_cast<double>(margin) * margin;
        for (int p = 0; p < 2; p++) {
            if (options.players[p].kind != player_strong && options.players[p].kind != player_level) continue;
            if (r.deepest[p] > deepest) deepest = r.deepest[p];
            depth_sum += r.depth_sum[p];
            searches += r.searches[p];
            if (r.longest_think[p] > think) think = r.longest_think[p];
        }
        for (int p = 0; p < 2; p++)
            if (r.longest_wall[p] > wall[p]) wall[p] = r.longest_wall[p];
    }
    const int n = options.matches;
    const double mean = sum / n;
    const double variance = n > 1 ? (sum_squares - sum * sum / n) / (n - 1) : 0;
    const double half_width = 1.96 * std::sqrt(variance > 0 ? variance : 0) / std::sqrt(static_cast<double>(n));
    char a[64], b[64];
    describe(options.players[0], a, sizeof a);
    describe(options.players[1], b, sizeof b);
    std::printf("%s against %s: %d matches of %d frames%s, %d balls %s, %d fps, seed %u\n", a, b, n, options.frames,
                options.frags > 0 ? " or the frag limit" : "", options.balls, options.active ? "active" : "passive",
                options.speed, options.seed);
    std::printf("wins %d, draws %d, losses %d (%.1f%% won); margin %+.2f +- %.2f (95%%)\n", wins, draws, losses,
                100.0 * wins / n, mean, half_width);
    if (searches > 0)
        std::printf("strong: deepest %d frames, mean %.2f, longest think %.2f ms on its %s clock\n", deepest,
                    static_cast<double>(depth_sum) / searches, think, options.real_clock ? "real" : "counted");
    std::fflush(stdout);
    std::fprintf(stderr, "measured: longest move on the machine's clock %.2f ms (%s), %.2f ms (%s)\n", wall[0], a,
                 wall[1], b);
    if (strong_nodes > 0)
        std::fprintf(stderr, "measured: the strong search ran %.1f ns a node (%.2f M nodes a second)\n",
                     strong_ms * 1e6 / static_cast<double>(strong_nodes), static_cast<double>(strong_nodes) / strong_ms / 1e3);
    return Tally{wins, draws, losses};
}

// ---- Ratings of a round robin ----
// Elo ratings fitted to every pair's points at once (Bradley-Terry by its
// usual iteration), with one drawn match added to every pair so that a
// player who won every match still gets a finite rating; intervals from
// resampling each pair's matches (a fixed generator: the same every run).

constexpr int resamples = 400;

struct Round {
    int n;
    int matches[most_round_players][most_round_players];
    double points[most_round_players][most_round_players];  // of the row player against the column player
};

void fit_ratings(const Round& r, double* rating) {
    double strength[most_round_players];
    for (int i = 0; i < r.n; i++) strength[i] = 1;
    for (int pass = 0; pass < 2000; pass++) {
        double next[most_round_players], product = 1;
        for (int i = 0; i < r.n; i++) {
            double won = 0, weight = 0;
            for (int j = 0; j < r.n; j++) {
                if (j == i) continue;
                won += r.points[i][j] + 0.5;
                weight += (r.matches[i][j] + 1) / (strength[i] + strength[j]);
            }
            next[i] = won / weight;
        }
        for (int i = 0; i < r.n; i++) product *= next[i];
        const double scale = std::pow(product, 1.0 / r.n);
        for (int i = 0; i < r.n; i++) strength[i] = next[i] / scale;
    }
    for (int i = 0; i < r.n; i++) rating[i] = 1500 + 400 * std::log10(strength[i]);
}

void rate_round(const Round& r, const Tally tallies[most_round_players][most_round_players]) {
    double rating[most_round_players];
    fit_ratings(r, rating);
    static double drawn[resamples][most_round_players];
    uint64_t state = 12345;
    for (int k = 0; k < resamples; k++) {
        Round again = r;
        for (int i = 0; i < r.n; i++)
            for (int j = i + 1; j < r.n; j++) {
                const Tally& t = tallies[i][j];
                const int n = r.matches[i][j];
                double points = 0;
                for (int m = 0; m < n; m++) {
                    const uint64_t pick = next_random(state) % static_cast<uint64_t>(n);
                    points += pick < static_cast<uint64_t>(t.wins) ? 1 : pick < static_cast<uint64_t>(t.wins + t.draws) ? 0.5 : 0;
                }
                again.points[i][j] = points;
                again.points[j][i] = n - points;
            }
        fit_ratings(again, drawn[k]);
    }
    std::printf("ratings (Elo, the mean 1500; 95%% interval from %d resamples of the matches):\n", resamples);
    for (int i = 0; i < r.n; i++) {
        double sorted[resamples];
        for (int k = 0; k < resamples; k++) sorted[k] = drawn[k][i];
        std::sort(sorted, sorted + resamples);
        int wins = 0, draws = 0, losses = 0;
        for (int j = 0; j < r.n; j++) {
            if (j == i) continue;
            const Tally& t = i < j ? tallies[i][j] : tallies[j][i];
            wins += i < j ? t.wins : t.losses;
            draws += t.draws;
            losses += i < j ? t.losses : t.wins;
        }
        char name[64];
        describe(options.round[i], name, sizeof name);
        std::printf("  %-22s %5.0f  [%5.0f, %5.0f]  wins %d, draws %d, losses %d\n", name, rating[i],
                    sorted[resamples * 25 / 1000], sorted[resamples * 975 / 1000 - 1], wins, draws, losses);
    }
}

bool play_round(Result* results) {
    static Tally tallies[most_round_players][most_round_players];
    Round r{};
    r.n = options.round_players;
    for (int i = 0; i < r.n; i++)
        for (int j = i + 1; j < r.n; j++) {
            options.players[0] = options.round[i];
            options.players[1] = options.round[j];
            if (!play_all(results)) return false;
            const Tally t = report_pair(results);
            std::printf("\n");
            tallies[i][j] = t;
            r.matches[i][j] = r.matches[j][i] = options.matches;
            r.points[i][j] = t.wins + 0.5 * t.draws;
            r.points[j][i] = t.losses + 0.5 * t.draws;
        }
    rate_round(r, tallies);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return usage(stdout);
    if (!read_options(argc, argv)) return usage();
    think_clock = options.real_clock ? machine_clock : counted_clock;
    allocate_balls();
    static Result results[100000];
    if (options.round_players > 0 ? !play_round(results) : !play_all(results)) {
        std::fprintf(stderr, "tournament: a worker failed\n");
        return 1;
    }
    if (options.round_players == 0) report_pair(results);
    return 0;
}
