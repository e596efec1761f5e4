// What the terminal backend's files share, each section calling only those
// above it here: the clock that stands, the signals and the giving back of the
// terminal, the keys read, the page shown, and the waits. Only terminal/ uses it.
#pragma once
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include "console/console.h"

constexpr int input_fd = STDIN_FILENO;

// ---- Clock (terminal_clock.cpp) ----
// What the clock knows of the time it stood, in nanoseconds of the monotonic
// clock. The signal handlers set the atomic ones at any moment.
struct ClockTimes {
    int64_t origin;                       // start-up
    int64_t stood_ns;                     // how long it stood for the page, in all
    std::atomic<int64_t> standing_since;  // nonzero while it stands for the page
    std::atomic<int64_t> running_at;      // the last time we know the program ran
    std::atomic<int64_t> stopped_at;      // a stop seen coming (a suspend) began; 0: none
    std::atomic<int64_t> stopped_ns;      // how long the program stood stopped, in all
};

// The clock's rules as functions of the times given (the tests give their own):
void stop_begins(ClockTimes& t, int64_t now);  // a suspend, just before the stop
void stop_ends(ClockTimes& t, int64_t now);    // any continue: the stop is counted
void note_running(ClockTimes& t, int64_t now, bool continue_waiting);  // held SIGCONT pending
void clock_stands(ClockTimes& t, int64_t now);
void clock_runs(ClockTimes& t, int64_t now);
int64_t clock_elapsed(const ClockTimes& t, int64_t now, int64_t stopped_ns);  // what ran since origin

// The program's clock, by those rules.
int64_t monotonic_ns();
void take_clock_origin();
void clock_stop_begins();  // from the suspend handler
void clock_stop_ends();    // from the continue handler
void clock_stop_over();    // from the suspend handler, after the stop or its refusal
void note_awake();   // the program runs: a stop not seen coming begins after now
void stand_clock();  // the page cannot be shown: the clock stands
void run_clock();    // it can again
bool clock_standing();
long double live_clock();  // the standing clock, as the game would read it
int64_t running_now();     // the monotonic time, noted as a time the program ran
int64_t monotonic_due(long double when);  // when clock_seconds() reaches when, as things stand

// ---- Signals (terminal_signals.cpp) ----
extern volatile sig_atomic_t started;  // the terminal is ours
extern volatile sig_atomic_t resumed;  // back from a suspend: take it again, redraw all
extern sigset_t wake_signals;  // the ending ones, suspend, and those that want the page shown

// The handlers call endwin, so they must never run inside a curses call
// (hold and release_signals: console/system.h).
sigset_t hold_signals();  // the ending ones and suspend
void install_signal_handlers();
void restore_signal_handlers();
// Gives the terminal back as the shell had it, from a handler too: by curses
// where no curses call can have been cut into, else by write(2) and tcsetattr
// alone, with what keep_terminal_restore (after the screen is made) kept.
void give_terminal_back(bool by_curses);
void keep_terminal_restore();
extern volatile sig_atomic_t title_pushed;  // the terminal's own title is pushed, ours on show
void give_title_back();  // the title the terminal had, if ours is on show; write(2) only

// ---- Keys (terminal_keys.cpp) ----
bool take_input();      // what the terminal has, without waiting; true when its size changed
void check_terminal();  // ends the program as a hang-up would when the terminal is gone
void check_revents(short revents);  // the same, by what poll said of the terminal
// While a page cannot be shown nothing typed acts on it but its way out: the
// queue is emptied, and the answer says whether a key that asks for it was in it.
// A way out with no asking keys leaves the queue alone.
bool drop_keys_but_leaving(const WayOut& way);
void give_keys(const int* codes, int count);  // as if typed
int keys_typed();         // codes in the queue
int typed_key(int at);    // the code at, oldest first
int take_key();           // the oldest, taken
int64_t input_due();      // when a held Escape's second is up; 0: none

// ---- Showing the page (terminal.cpp) ----
void show_page();         // sends what changed; takes in keys first
void terminal_resized();  // the terminal's picture is lost: send everything next
void wait_shown(bool waiting);  // the game waits for a key: the text it waits over is shown as text

// ---- Waiting (terminal_wait.cpp) ----
// Sleeps until the terminal has something, a waking signal comes (was is the
// mask to sleep with), a held Escape's second is up, or the monotonic time
// until in nanoseconds (0: no such time).
void wait_for_terminal(const sigset_t& was, int64_t until = 0);
