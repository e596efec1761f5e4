// What the terminal backend's files share: the terminal's state, its signals,
// the clock that stands, the keys read and the page shown. Only console/ uses it.
#pragma once
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include "console/console.h"

constexpr int input_fd = STDIN_FILENO;

// ---- Signals (terminal_signals.cpp) ----
extern volatile sig_atomic_t started;  // the terminal is ours
extern volatile sig_atomic_t resumed;  // back from a suspend: take it again, redraw all
extern sigset_t wake_signals;  // the ending ones, suspend, and those that want the page shown

// When a stop began (set by the suspend handler) and when it ended (set by the
// continue handler), in nanoseconds of the monotonic clock; 0 when not known.
extern std::atomic<int64_t> stopped_at, continued_at;

// The handlers call endwin, so they must never run inside a curses call.
// Holding gives the mask as it was, for releasing.
sigset_t hold(const sigset_t& signals);
sigset_t hold_signals();  // the ending ones and suspend
void release_signals(const sigset_t& was);
void install_signal_handlers();
void restore_signal_handlers();

// ---- Clock (terminal_clock.cpp) ----
int64_t monotonic_ns();
void take_clock_origin();
void count_stop();   // takes a stop that has ended off the clock
void stand_clock();  // the page cannot be shown: the clock stands
void run_clock();    // it can again
bool clock_standing();
long double live_clock();  // the standing clock, as the game would read it

// ---- Keys (terminal_keys.cpp) ----
void take_input();      // what the terminal has, without waiting
void check_terminal();  // ends the program as a hang-up would when the terminal is gone
// Sleeps until the terminal has something, a waking signal comes (was is the
// mask to sleep with), or a held Escape's second is up.
void wait_for_terminal(const sigset_t& was);
// While a match cannot be shown nothing typed acts on it but its way out: the
// queue is emptied, and the answer says whether q or F10 was in it.
bool drop_keys_but_leaving();
void give_keys(const int* codes, int count);  // as if typed

// ---- Showing the page (terminal.cpp) ----
void show_page();         // sends what changed; takes in keys first
void terminal_resized();  // the terminal's picture is lost: send everything next
void wait_shown(bool waiting);  // the game waits for a key: the text it waits over is shown as text
void give_title_back();  // the title the terminal had, if ours is on show; write(2) only
