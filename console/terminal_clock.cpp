// The terminal's clock: the time of day taken once at start-up and continued by
// the monotonic clock, standing while the program is stopped or too small.
#include <errno.h>
#include <math.h>
#include <time.h>
#include "console/journal.h"
#include "console/terminal.h"

// The clock runs only while the player can see the match: it stands while the
// program is stopped and while the page cannot be shown (the terminal too
// small), so that a match goes on afterwards where it was left.
static bool clock_ready;
static long double wall_origin;  // seconds since local midnight at start-up
static int64_t monotonic_origin;  // nanoseconds of the monotonic clock then
static int64_t stood_ns;          // how long the clock has stood in all
static int64_t standing_since;    // nonzero while it stands: since when
static int64_t awake_at;          // the last time we know the program ran

int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

static int64_t awake_now() { return awake_at = monotonic_ns(); }

void take_clock_origin() {
    if (clock_ready) return;
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    monotonic_origin = awake_now();
    time_t seconds = wall.tv_sec;
    tm local;
    localtime_r(&seconds, &local);
    wall_origin = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + wall.tv_nsec / 1e9L;
    clock_ready = true;
}

// After a stop, the time it lasted is taken off the clock. A stop by SIGSTOP
// gives no notice: it began at the earliest when we last ran.
void count_stop() {
    int64_t back = continued_at.exchange(0);
    if (!back) return;
    int64_t stop = stopped_at.exchange(0);
    if (stop < awake_at) stop = awake_at;
    if (!standing_since && back > stop) stood_ns += back - stop;
}

void stand_clock() {
    if (!standing_since) standing_since = awake_now();
}

void run_clock() {
    if (standing_since) stood_ns += awake_now() - standing_since;
    standing_since = 0;
}

long double live_clock() {
    take_clock_origin();
    count_stop();
    int64_t now = awake_now();
    if (standing_since) now = standing_since;
    return wall_origin + (now - monotonic_origin - stood_ns) / 1e9L;
}

// The monotonic time at which clock_seconds() reaches when, as things stand.
static int64_t monotonic_due(long double when) {
    // One nanosecond more, so that rounding never wakes us a hair early.
    long double offset = ceill((when - wall_origin) * 1e9L) + 1;
    return monotonic_origin + stood_ns + static_cast<int64_t>(offset > 0 ? offset : 0);
}

long double clock_seconds() {
    if (replaying()) return replay_clock();
    long double now = live_clock();
    note_clock(now);
    return now;
}

bool clock_standing() { return standing_since != 0; }

// For the replay's viewer (console/replay_terminal.cpp): the clock that stands
// while stopped or too small, so that a replay stands then too.
long double standing_clock() { return live_clock(); }

// A match stands still while its page cannot be shown; the clock stands with it.
void sleep_until(long double when) {
    if (replaying()) return show_page();  // the replay keeps its pace where it reads the clock
    take_clock_origin();
    for (;;) {
        sigset_t was = hold(wake_signals);
        show_page();
        if (standing_since && started) {
            wait_for_terminal(was);
            release_signals(was);
            continue;
        }
        release_signals(was);
        int64_t due_ns = monotonic_due(when);
        if (awake_now() >= due_ns) return;
        timespec due = {static_cast<time_t>(due_ns / 1000000000), static_cast<long>(due_ns % 1000000000)};
        // A resize or a resume: show it now, then sleep on to the due time as it stands.
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != EINTR) return;
    }
}
