// The terminal's side of a replay: the recorded pace, the viewer's keys (space
// pauses, + and - change the pace, F10 or q leaves) and the end of a replay.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "journal/journal.h"
#include "terminal/terminal_state.h"

// From terminal.cpp: the page shown and the terminal's keys taken in, without
// waiting; the clock that stands while the program is stopped or the terminal
// too small, so that a replay stands then too; a key typed (a PC code), or -1;
// a nap that ends early on input.
void show_page_now();
long double standing_clock();
int live_key();
void nap_for_input(int milliseconds);
void show_replay_pace(long double pace, bool paused);  // for the window title

constexpr int nap_ms = 20;  // how often the viewer's keys are looked at while waiting


static void anchor_at(long double recorded, long double real) {
    anchor_recorded = recorded;
    anchor_real = real;
    anchored = true;
}

static void anchor_here() { anchor_at(position, standing_clock()); }

// The recorded time shown at this standing-clock time, at the pace in force: a
// pause or a change of pace in the middle of a wait keeps the rest of it.
static long double recorded_at(long double real) {
    if (!anchored || paces[pace] == 0) return target;
    long double shown = anchor_recorded + (real - anchor_real) * paces[pace];
    return shown < position ? position : shown < target ? shown : target;
}

[[noreturn]] static void leave() {
    int line = replay_line();
    console_stop();
    std::fprintf(stderr, "replay of %s left at line %d\n", replay_name(), line);
    std::exit(0);
}

static void pause_replay() {
    long double shown = recorded_at(standing_clock());
    show_replay_pace(paces[pace], true);
    for (;;) {
        int key = live_key();
        if (key == ' ') break;
        if (key == 'q' || key == 'Q') leave();
        if (key == key_extended && live_key() == key_f10) leave();
        if (key < 0) nap_for_input(-1);
    }
    anchor_at(shown, standing_clock());
}

static void change_pace(int by) {
    long double real = standing_clock();
    long double shown = recorded_at(real);
    if (pace + by >= 0 && pace + by < pace_count) pace += by;
    anchor_at(shown, real);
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
            change_pace(+1);
        } else if (key == '-' || key == '_') {
            change_pace(-1);
        }
    }
}

// A replayed search looks at the keys often: the viewer's are answered there too.
void replay_look() {
    if (replay_headless) return;
    take_viewer_keys();
    show_replay_pace(paces[pace], false);
}

void replay_pace(long double recorded) {
    if (replay_headless) return;
    if (!anchored || recorded < position) {
        position = target = recorded;
        anchor_here();
    }
    target = recorded;
    for (;;) {
        show_page_now();
        take_viewer_keys();
        show_replay_pace(paces[pace], false);
        if (paces[pace] == 0) {
            position = recorded;
            return anchor_here();
        }
        long double due = anchor_real + (recorded - anchor_recorded) / paces[pace];
        long double left = due - standing_clock();
        if (left <= 0) {
            position = recorded;
            return;
        }
        int ms = static_cast<int>(ceill(left * 1000));
        nap_for_input(ms < nap_ms ? ms : nap_ms);
    }
}

// Where the recording ended as the run did, the closing line says what was shown.
void replay_stop(const char* message, bool clean) {
    char closing[journal_reason_capacity];
    if (clean) replay_closing_line(closing);
    console_stop();
    std::fprintf(replay_headless ? stdout : stderr, "%s\n", clean ? closing : message);
    std::exit(clean ? 0 : exit_replay_differs);
}
