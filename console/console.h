// The platform layer: a colour text page, keyboard, clock, random numbers and
// the fatal error report. The page is the single source of truth; a backend
// (terminal or scripted, chosen at link time) only shows it and feeds keys.
#pragma once
#include <cstdint>

typedef uint16_t ScreenCell;  // character in the low byte, attribute in the high

// The menu's and a match's text modes, and a page of our own beside them: How to
// play, which fits an 80 x 24 terminal.
enum ScreenMode { mode_menu, mode_match, mode_guide };

constexpr int menu_columns = 40, menu_rows = 25;
constexpr int match_columns = 80, match_rows = 50;
constexpr int guide_columns = 80, guide_rows = 24;
constexpr int page_cells = match_columns * match_rows;

constexpr int normal_attribute = 7;  // light grey on black

constexpr int key_extended = 0;  // first code of a two-code key
constexpr int key_up = 72, key_down = 80, key_left = 75, key_right = 77;
constexpr int key_f1 = 59, key_f10 = 68;
constexpr int key_enter = 13, key_backspace = 8, key_escape = 27;

void console_start();  // takes the terminal; safe to call once per run
void console_stop();   // gives the terminal back in its normal state

void set_mode(ScreenMode mode);  // switching clears the page
void switch_page(ScreenMode mode);  // backends only: set_mode without the recording's note

// How a terminal draws a match: by its size (full from 80 x 50, else compact),
// always compact (two page rows to a text row in half blocks, from 80 x 26),
// or always full. Only the drawing differs; the page is the same.
enum MatchView { view_auto, view_compact, view_full };
void set_view(MatchView view);
ScreenMode current_mode();
int page_columns();
int page_rows();

void put_word(int column, int row, ScreenCell word);  // direct page write
ScreenCell page_word(int column, int row);            // tests and backends only
const ScreenCell* page_row(int row);  // backends only: page_columns() words of a row on the page
void clear_page();

void goto_xy(int column, int row);
void text_color(int color);  // low 4 bits foreground; above 15 sets blink
void write_char(uint8_t code);  // a code page 866 code at the cursor
void write_string(const char* utf8);
void write_int(int32_t value, int width);  // right-aligned in at least width

// What a terminal too small for the page says and does, as the front end hands
// it down for each mode: who needs the room, the way out in words (the notice's
// last line), the typed keys that ask for it (letters, and an extended key's
// code or 0), and the codes the game is given in their place while it reads a
// line, waits for a key or runs. A mode with no asking keys drops nothing typed.
constexpr int way_out_text_capacity = 48, way_out_codes_most = 4;
struct KeyCodes {
    int codes[way_out_codes_most];
    int count;
};
struct WayOut {
    char name[way_out_text_capacity];   // "Zoltrane"
    char words[way_out_text_capacity];  // "F10 or q goes back to the menu."
    char letters[8];                    // "qQ"
    int extended;                       // key_f10
    KeyCodes line, waiting, running;
};
void set_way_out(ScreenMode mode, const WayOut& way);  // copied
const WayOut& way_out(ScreenMode mode);                // backends only

// The letters the field is drawn with (CP866 codes, NUL-ended: the hard sign),
// which a view that tells words from the field must not take for words. Copied.
constexpr int field_letters_most = 7;
void set_field_letters(const char* codes);
const char* field_letters();  // backends only

// Why this run cannot have its console (no terminal on standard input or output),
// or null when it can.
const char* console_missing();

bool key_available();
int read_key();  // blocking; an extended key gives 0, then its code

// For work that runs long without waiting (the computer's search): takes in what
// the terminal sent and shows the page as it stands, without waiting.
void listen_keys();
// The keys typed ahead and not read yet, oldest first, left in place; returns how
// many were copied into codes. A terminal keeps at most typed_ahead_capacity
// codes: beyond that the oldest whole key gives way, so the newest always gets in.
constexpr int typed_ahead_capacity = 1024;
int waiting_keys(int* codes, int capacity);

// Line input with echo at the cursor, ended by Enter, kept to what fits the
// cursor's row; the cursor shows while it waits. The line (CP866 codes, no
// terminator beyond the NUL) is stored in buffer; returns its length.
int read_line(char* buffer, int capacity);
// The same for a question that may be left: Escape gives line_escaped and an empty line.
constexpr int line_escaped = -1;
int read_answer(char* buffer, int capacity);

// Shows the terminal's cursor where the page cursor stands, or hides it (as it
// normally is); after moving the page cursor, show it again to follow.
void show_cursor(bool shown);
void cursor_position(int& column, int& row);  // the page cursor; backends and tests only

// The terminal's clock stands while the program is stopped or its page cannot
// be shown (too small a terminal), so that a match stands still with it.
long double clock_seconds();             // seconds since midnight, never falls back
void sleep_until(long double when);      // sleeps until clock_seconds() >= when
void seed_random(uint32_t seed);
double random_real();                    // in [0, 1), strictly below 1
double generator_real();                 // the generator behind random_real

// What the program is doing, for the terminal's window title ("solo: menu");
// copied. The page never changes for it.
constexpr int title_capacity = 96;
void show_title(const char* text);
// Words of the program's own for the terminal's row below a match ("paused",
// who won), where the terminal has one; never on the page, which stays the
// original's. Copied; "" for none.
void show_below(const char* text);
// Seconds for what the title says (how long the computer has thought), on a
// clock that is never recorded and never reaches the game.
long double display_seconds();

[[noreturn]] void fatal_error(int code, const char* where);
// One line in words said after the next fatal report (what failed, where, why);
// copied, so the caller's text may go.
void set_fatal_detail(const char* text);
// "frontend/settings_file.cpp:41" for the report, with the line filled in.
#define CODE_LINE_TEXT(line) #line
#define CODE_LINE(line) CODE_LINE_TEXT(line)
#define CODE_LOCATION(file) file ":" CODE_LINE(__LINE__)

// UTF-8 to CP866: decodes one character at text and advances it.
uint8_t utf8_to_cp866(const char*& text);
extern const char32_t cp866_unicode[256];
