// The terminal's clock: the time of day taken once at start-up and continued by
// the monotonic clock, standing while the program is stopped or too small.
#include <errno.h>
#include <math.h>
#include <signal.h>
#include <time.h>
#include "journal/journal.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

// The clock runs only while the player can see the match: it stands while the
// program is stopped and while the page cannot be shown (the terminal too
// small), so that a match goes on afterwards where it was left.

static_assert(std::atomic<int64_t>::is_always_lock_free, "the signal handlers set the clock's times");

int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// ---- The rules, as functions of the times they are given --------------------

// A stop is counted by the continue handler, the moment the program runs again,
// wherever the stop found it: waiting for a frame, drawing, inside a search.
void stop_begins(ClockTimes& t, int64_t now) { t.stopped_at.store(now); }

void stop_ends(ClockTimes& t, int64_t now) {
    int64_t begin = t.stopped_at.exchange(0);
    // A stop we could not see coming (SIGSTOP) began after we last ran.
    if (!begin) begin = t.running_at.load();
    // While the clock stands for the page, the stop is in its standing already.
    int64_t standing = t.standing_since.load();
    int64_t end = standing && standing < now ? standing : now;
    if (end > begin) t.stopped_ns.fetch_add(end - begin);
    note_running(t, now, false);
}

// While a continue waits, held, for its handler, the stop it ended began before
// now: the last time we know we ran stays where it was.
void note_running(ClockTimes& t, int64_t now, bool continue_waiting) {
    if (continue_waiting) return;
    int64_t ran = t.running_at.load();
    while (ran < now && !t.running_at.compare_exchange_weak(ran, now)) {
    }
}

void clock_stands(ClockTimes& t, int64_t now) {
    if (!t.standing_since.load()) t.standing_since.store(now);
}

void clock_runs(ClockTimes& t, int64_t now) {
    int64_t since = t.standing_since.load();
    if (!since) return;
    t.stood_ns += now - since;
    t.standing_since.store(0);
}

int64_t clock_elapsed(const ClockTimes& t, int64_t now, int64_t stopped_ns) {
    int64_t standing = t.standing_since.load();
    return (standing ? standing : now) - t.origin - t.stood_ns - stopped_ns;
}

// ---- The program's clock ----------------------------------------------------

static bool continue_waiting() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

int64_t running_now() {
    int64_t now = monotonic_ns();
    note_running(times, now, continue_waiting());
    return now;
}

void take_clock_origin() {
    if (clock_ready) return;
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    times.origin = running_now();
    time_t seconds = wall.tv_sec;
    tm local;
    localtime_r(&seconds, &local);
    wall_origin = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + wall.tv_nsec / 1e9L;
    clock_ready = true;
}

void clock_stop_begins() { stop_begins(times, monotonic_ns()); }
void clock_stop_ends() { stop_ends(times, monotonic_ns()); }
void clock_stop_over() { times.stopped_at.store(0); }
void note_awake() { running_now(); }
void stand_clock() { clock_stands(times, running_now()); }
void run_clock() { clock_runs(times, running_now()); }
bool clock_standing() { return times.standing_since.load() != 0; }

// One reading, with no stop counted half: taken again when a stop ended
// while it was being taken.
long double live_clock() {
    take_clock_origin();
    int64_t now, stopped;
    do {
        stopped = times.stopped_ns.load();
        now = running_now();
    } while (times.stopped_ns.load() != stopped);
    return wall_origin + clock_elapsed(times, now, stopped) / 1e9L;
}

// The monotonic time at which clock_seconds() reaches when, as things stand.
int64_t monotonic_due(long double when) {
    // One nanosecond more, so that rounding never wakes us a hair early.
    long double offset = ceill((when - wall_origin) * 1e9L) + 1;
    return times.origin + times.stood_ns + times.stopped_ns.load() + static_cast<int64_t>(offset > 0 ? offset : 0);
}

long double clock_seconds() {
    if (replaying()) return replay_clock();
    long double now = live_clock();
    note_clock(now);
    return now;
}

// For the replay's viewer (terminal/replay_terminal.cpp): the clock that stands
// while stopped or too small, so that a replay stands then too.
long double standing_clock() { return live_clock(); }

