// The terminal backend's state, for terminal/ alone: all of it is defined in
// terminal/state.cpp, by the file that works it. What the signal handlers
// touch is volatile or atomic.
#pragma once
#include <curses.h>
#include <signal.h>
#include <termios.h>
#include <cstddef>
#include "console/system.h"
#include "terminal/compact.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal.h"

// Named apart, as every name here was its file's own.
namespace terminal_room {

// ---- terminal.cpp ----

extern bool screen_made;

extern wchar_t glyphs[256];  // what each code page 866 code shows as
extern bool utf8_glyphs;     // the block characters of the compact view are there

struct Style {
    bool ready;
    int pair;
    attr_t flags;
};

extern int colour_depth;     // 16, 8 or 0 terminal colours we use
extern Style styles[256];    // per attribute byte, made on first use
extern int combo_pair[256];  // terminal background * 16 + foreground -> pair
extern int next_pair;

extern MatchView chosen_view;

enum Showing { showing_notice, showing_full, showing_compact };

extern ScreenCell shown[page_cells];
extern int8_t text_rows_shown[compact_rows];  // see lay_out_text_rows
extern ScreenMode shown_mode;
extern Showing shown_as;
extern bool page_on_screen;  // the terminal shows the page as in shown[]
extern char shown_notice[256];  // or this notice, when too small for the page
extern bool notice_up;          // the notice is what the terminal shows

// A match stands in the middle of a larger terminal; the menu and How to play
// at the top left, where an 80 x 24 terminal has them. This is where the
// page's top-left cell stands.
extern int origin_column, origin_row;

extern char below_wanted[title_capacity];  // the words for the row below a match
extern char below_shown[title_capacity];

extern bool waiting_for_key;  // the game waits for a key: its text over the field is shown as text
extern bool cursor_shown;     // line input: the same, and the cursor follows the page cursor
// A way out was typed while the notice was up: the clock runs to it, and what
// is typed after it is no longer dropped, until the mode it was typed in is left.
extern bool leaving;
extern ScreenMode leaving_from;

extern bool title_taken;
extern char wanted_title[title_capacity];  // what the program says it is doing
extern char program_name[title_capacity];  // the part of it before ": "
extern char replay_state[32];              // while replaying: "2x", "paused"
extern char sent_title[title_capacity + sizeof replay_state + 16];
extern long double said_pace;  // the replay's pace the title says; -1: none yet
extern bool said_paused;

extern char fatal_detail[512];

// ---- terminal_clock.cpp ----

extern bool clock_ready;
extern long double wall_origin;  // seconds since local midnight at start-up
extern ClockTimes times;

// ---- terminal_signals.cpp ----


extern struct sigaction previous_ending[ending_signal_count];
// A crash may come inside a curses call: these cannot be held.
inline constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int crash_signal_count = sizeof crash_signals / sizeof crash_signals[0];
extern struct sigaction previous_crash[crash_signal_count];
extern struct sigaction previous_suspend, previous_continue;
extern sigset_t held_signals;  // the ending ones and suspend


constexpr int restore_capacity = 256;
extern termios shell_modes;
extern bool shell_modes_known;
extern char restore_bytes[restore_capacity];
extern int restore_length;

constexpr size_t crash_stack_size = 64 * 1024;
extern char crash_stack[crash_stack_size];

// ---- terminal_keys.cpp ----

extern KeyDecoder decoder;
extern TypedKeys typed;

// ---- replay_terminal.cpp ----

// Half, normal, twice, four times, and as fast as it goes.
inline constexpr long double paces[] = {0.5L, 1, 2, 4, 0};
constexpr int pace_count = sizeof paces / sizeof paces[0];
constexpr int normal_pace = 1;

extern int pace;
extern bool anchored;
extern long double anchor_recorded;  // this recorded time was shown ...
extern long double anchor_real;      // ... at this standing-clock time
extern long double position;         // the last recorded time reached
extern long double target;           // the recorded time being waited for

}  // namespace terminal_room
using namespace terminal_room;
