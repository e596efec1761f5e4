// Every instance of the terminal backend's state, in one place (see
// terminal_state.h), by the file that works it.
#include "terminal/terminal_state.h"

// Declared in terminal.h, for the signal handlers.
volatile sig_atomic_t started;
volatile sig_atomic_t resumed;
sigset_t wake_signals;
volatile sig_atomic_t title_pushed;

namespace terminal_room {

// terminal.cpp
bool screen_made;
wchar_t glyphs[256];
bool utf8_glyphs;
int colour_depth;
Style styles[256];
int combo_pair[256];
int next_pair = 1;
MatchView chosen_view = view_auto;
ScreenCell shown[page_cells];
int8_t text_rows_shown[compact_rows];
ScreenMode shown_mode;
Showing shown_as;
bool page_on_screen;
char shown_notice[256];
bool notice_up;
int origin_column, origin_row;
char below_wanted[title_capacity];
char below_shown[title_capacity];
bool waiting_for_key;
bool cursor_shown;
bool leaving;
ScreenMode leaving_from;
bool title_taken;
char wanted_title[title_capacity];
char program_name[title_capacity];
char replay_state[32];
char sent_title[title_capacity + sizeof replay_state + 16];
long double said_pace = -1;
bool said_paused;
char fatal_detail[512];

// terminal_clock.cpp
bool clock_ready;
long double wall_origin;
ClockTimes times;

// terminal_signals.cpp
struct sigaction previous_ending[ending_signal_count];
struct sigaction previous_crash[crash_signal_count];
struct sigaction previous_suspend, previous_continue;
sigset_t held_signals;
termios shell_modes;
bool shell_modes_known;
char restore_bytes[restore_capacity];
int restore_length;
char crash_stack[crash_stack_size];

// terminal_keys.cpp
KeyDecoder decoder;
TypedKeys typed;

// replay_terminal.cpp
int pace = normal_pace;
bool anchored;
long double anchor_recorded;
long double anchor_real;
long double position;
long double target;

}  // namespace terminal_room
