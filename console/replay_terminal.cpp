// The terminal's side of a replay: the recorded pace, the viewer's keys (space
// pauses, + and - change the pace, F10 or q leaves) and the end of a replay.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "console/journal.h"

// From terminal.cpp: the page shown and the terminal's keys taken in, without
// waiting; a key typed (a PC code), or -1; a nap that ends early on input.
void show_page_now();
int live_key();
void nap_for_input(int milliseconds);

// Half, normal, twice, four times, and as fast as it goes.
static const long double paces[] = {0.5L, 1, 2, 4, 0};
constexpr int pace_count = sizeof paces / sizeof paces[0];
constexpr int normal_pace = 1;
constexpr int nap_ms = 20;  // how often the viewer's keys are looked at while waiting

static int pace = normal_pace;
static bool anchored;
static long double anchor_recorded;  // this recorded time was shown ...
static int64_t anchor_real;          // ... at this monotonic time, in nanoseconds
static long double position;         // the last recorded time reached

static int64_t now_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

static void anchor_here() {
    anchor_recorded = position;
    anchor_real = now_ns();
    anchored = true;
}

[[noreturn]] static void leave() {
    console_stop();
    std::exit(0);
}

static void pause_replay() {
    for (;;) {
        int key = live_key();
        if (key == ' ') break;
        if (key == 'q' || key == 'Q') leave();
        if (key == key_extended && live_key() == key_f10) leave();
        if (key < 0) nap_for_input(-1);
    }
    anchor_here();
}

// The viewer's keys; an extended key other than F10 is dropped whole.
static void take_viewer_keys() {
    for (int key; (key = live_key()) >= 0;) {
        if (key == 'q' || key == 'Q') leave();
        if (key == key_extended) {
            if (live_key() == key_f10) leave();
        } else if (key == ' ') {
            pause_replay();
        } else if (key == '+' || key == '=') {
            if (pace < pace_count - 1) ++pace;
            anchor_here();
        } else if (key == '-' || key == '_') {
            if (pace > 0) --pace;
            anchor_here();
        }
    }
}

void replay_pace(long double recorded) {
    if (!anchored || recorded < position) {
        position = recorded;
        anchor_here();
    }
    position = recorded;
    for (;;) {
        show_page_now();
        take_viewer_keys();
        if (paces[pace] == 0) return anchor_here();
        long double due_ns = anchor_real + (recorded - anchor_recorded) * 1e9L / paces[pace];
        int64_t left = static_cast<int64_t>(due_ns) - now_ns();
        if (left <= 0) return;
        int ms = static_cast<int>((left + 999999) / 1000000);
        nap_for_input(ms < nap_ms ? ms : nap_ms);
    }
}

void replay_size(int, int) {}

void replay_stop(const char* message, bool clean) {
    console_stop();
    std::fprintf(stderr, "%s\n", message);
    std::exit(clean ? 0 : 65);
}
