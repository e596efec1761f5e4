// The terminal backend of the console layer: shows the page through ncursesw
// (colours, glyphs, the size notice), takes the terminal and gives it back.
// Its signals, clock and keys are in terminal_signals, _clock and _keys.cpp.
#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "console/journal.h"
#include "console/terminal.h"

// The menu never writes its last row, so that it fits an 80 x 24 terminal.
constexpr int menu_rows_needed = menu_rows - 1;

static bool screen_made;

static wchar_t glyphs[256];  // what each code page 866 code shows as

// ---- Colours ----------------------------------------------------------------

struct Style {
    bool ready;
    int pair;
    attr_t flags;
};

static int colour_depth;     // 16, 8 or 0 terminal colours we use
static Style styles[256];    // per attribute byte, made on first use
static int combo_pair[256];  // terminal background * 16 + foreground -> pair
static int next_pair = 1;

// PC colour order is blue before red; the terminal's is red before blue.
static const short pc_to_ansi[8] = {
    COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN, COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
};

static int pair_for(int foreground, int background) {
    int& pair = combo_pair[background * 16 + foreground];
    if (pair == 0 && next_pair < COLOR_PAIRS && init_extended_pair(next_pair, foreground, background) == OK)
        pair = next_pair++;
    return pair;  // 0, the terminal's default, once the pairs run out
}

// Bit 7 of the attribute is shown as a bright background, never as blinking.
static const Style& style_of(uint8_t attribute) {
    Style& style = styles[attribute];
    if (style.ready) return style;
    int foreground = attribute & 15, background = attribute >> 4;
    style.flags = A_NORMAL;
    if (colour_depth == 16) {
        style.pair = pair_for(pc_to_ansi[foreground & 7] + (foreground & 8),
                              pc_to_ansi[background & 7] + (background & 8));
    } else if (colour_depth == 8) {
        style.pair = pair_for(pc_to_ansi[foreground & 7], pc_to_ansi[background & 7]);
        if (foreground & 8) style.flags = A_BOLD;
    } else {
        style.pair = 0;
        if (foreground & 8) style.flags |= A_BOLD;
        if (background & 7) style.flags |= A_REVERSE;
    }
    style.ready = true;
    return style;
}

static void choose_colours() {
    colour_depth = 0;
    if (has_colors() && start_color() == OK) colour_depth = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
}

// ---- Glyphs -----------------------------------------------------------------

// What a terminal without UTF-8 shows: close ASCII shapes, Cyrillic transliterated.
static const char ascii_low[] = " @@v***.#o#&&dd*><|!PS_|^v><L-^v";
static const char ascii_high[] =
    "ABVGDEZZIJKLMNOPRSTUFHCCSSbYbEUA"  // А..Я
    "abvgdezzijklmnop"                  // а..п
    ".:#|++++++|+++++++++-++++++++-++"  // shades and box lines
    "+++++++++++#####"
    "rstufhccssbybeua"                  // р..я
    "EeEeIiUuo..vN*# ";
static_assert(sizeof ascii_low == 33 && sizeof ascii_high == 129, "one stand-in per code");

static void choose_glyphs() {
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    for (int code = 0; code < 256; ++code) {
        if (utf8) glyphs[code] = static_cast<wchar_t>(cp866_unicode[code]);
        else if (code < 32) glyphs[code] = ascii_low[code];
        else if (code < 127) glyphs[code] = code;
        else if (code == 127) glyphs[code] = '^';
        else glyphs[code] = ascii_high[code - 128];
    }
}

// ---- Showing the page -------------------------------------------------------

static ScreenCell shown[page_cells];
static ScreenMode shown_mode;
static bool page_on_screen;  // the terminal shows the page as in shown[]
static char shown_notice[96];  // or this notice, when too small for the page

void terminal_resized() {
    page_on_screen = false;
    shown_notice[0] = 0;
    clearok(curscr, TRUE);
}

static void follow_terminal_size() {
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        is_term_resized(size.ws_row, size.ws_col))
        resizeterm(size.ws_row, size.ws_col);
}

static void draw_cell(int column, int row, ScreenCell word) {
    const Style& style = style_of(static_cast<uint8_t>(word >> 8));
    wchar_t text[2] = {glyphs[word & 0xFF], 0};
    int pair = style.pair;
    cchar_t cell;
    setcchar(&cell, text, style.flags, 0, &pair);
    mvwadd_wch(stdscr, row, column, &cell);  // the bottom-right cell reports an error but is drawn
}

static void show_notice(int columns, int rows) {
    char notice[sizeof shown_notice];
    std::snprintf(notice, sizeof notice, "Zoltrane needs a terminal of %d x %d;\nthis one is %d x %d.",
                  columns, rows, COLS, LINES);
    if (!page_on_screen && std::strcmp(notice, shown_notice) == 0) return;
    erase();
    mvaddstr(0, 0, notice);
    refresh();
    std::strcpy(shown_notice, notice);
    page_on_screen = false;
}

// Sends the cells that changed since the last showing, or all after a mode
// switch, a resize or a resume.
void show_page() {
    if (!started) return;
    sigset_t was = hold_signals();
    count_stop();
    if (resumed) {
        resumed = 0;
        reset_prog_mode();  // keys are read in our modes; the next refresh takes the rest back
        follow_terminal_size();
        terminal_resized();
    }
    check_terminal();  // in our modes, where readable means a key is there
    take_input();
    note_size(COLS, LINES);
    int columns = page_columns(), rows = page_rows();
    int rows_needed = current_mode() == mode_menu ? menu_rows_needed : rows;
    if (COLS < columns || LINES < rows_needed) {
        show_notice(columns, rows_needed);
        stand_clock();
    } else {
        run_clock();
        bool all = !page_on_screen || shown_mode != current_mode();
        bool changed = all;
        if (all) erase();
        int visible_rows = rows < LINES ? rows : LINES;
        for (int row = 0; row < visible_rows; ++row)
            for (int column = 0; column < columns; ++column) {
                ScreenCell word = page_word(column, row);
                ScreenCell& was = shown[row * columns + column];
                if (!all && word == was) continue;
                draw_cell(column, row, word);
                was = word;
                changed = true;
            }
        if (changed) refresh();
        page_on_screen = true;
        shown_mode = current_mode();
        shown_notice[0] = 0;
    }
    release_signals(was);
}

// Curses leaves the terminal's cursor where the last cell was drawn; while it
// shows, it is moved to the page cursor, where line input's next character goes.
void show_cursor(bool shown) {
    show_page();
    if (!started) return;
    sigset_t was = hold_signals();
    leaveok(stdscr, shown ? FALSE : TRUE);
    curs_set(shown ? 1 : 0);
    int column, row;
    cursor_position(column, row);
    if (shown && page_on_screen) wmove(stdscr, row, column);
    refresh();
    release_signals(was);
}

// ---- Start and stop ---------------------------------------------------------

const char* console_missing() {
    if (!isatty(STDIN_FILENO)) return "standard input is not a terminal";
    if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
    return nullptr;
}

void console_stop() {
    flush_journal();
    if (!started) return;
    sigset_t was = hold_signals();
    run_clock();  // nobody waits for the page now
    endwin();
    started = 0;
    restore_signal_handlers();
    release_signals(was);
}

// Cbreak rather than raw: Ctrl-C and Ctrl-Z keep interrupting and suspending.
// Flow control is off, so that Ctrl-S cannot freeze the screen. Curses reads no
// keys (terminal_keys.cpp decodes the bytes); the keypad is only put in its
// application mode, as every full-screen program does.
static void take_terminal_modes() {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    curs_set(0);
    termios modes;
    if (tcgetattr(input_fd, &modes) == 0) {
        modes.c_iflag &= ~(IXON | IXOFF);
        tcsetattr(input_fd, TCSANOW, &modes);
        def_prog_mode();
    }
}

void console_start() {
    if (started) return;
    // Without a terminal the modes set would land on whatever else is there.
    if (const char* missing = console_missing()) {
        std::fprintf(stderr, "Zoltrane needs a terminal: %s.\n", missing);
        std::exit(EXIT_FAILURE);
    }
    take_clock_origin();
    setlocale(LC_ALL, "");
    choose_glyphs();
    install_signal_handlers();
    sigset_t was = hold_signals();
    if (!screen_made) {
        // Without cursor addressing (a "dumb" terminal) there is no page to show.
        const char* term = std::getenv("TERM");
        SCREEN* screen = newterm(nullptr, stdout, stdin);
        char* cursor_address = screen ? tigetstr("cup") : nullptr;
        if (!cursor_address || cursor_address == reinterpret_cast<char*>(-1)) {
            if (screen) endwin();
            release_signals(was);
            restore_signal_handlers();
            std::fprintf(stderr, "Zoltrane cannot use the terminal type \"%s\".\n", term ? term : "");
            std::exit(EXIT_FAILURE);
        }
        screen_made = true;
        std::atexit(console_stop);
        take_terminal_modes();
        choose_colours();
    }  // after a stop, the next refresh takes the terminal back
    started = 1;
    resumed = 0;
    terminal_resized();
    release_signals(was);
}


// For the replay's viewer (console/replay_terminal.cpp): the page shown and the
// terminal's keys taken in, without waiting.
void show_page_now() { show_page(); }

// ---- Random numbers and the fatal report ------------------------------------

double random_real() {
    if (replaying()) return replay_random();
    double value = generator_real();
    note_random(value);
    return value;
}

// ---- The window title -------------------------------------------------------

static char wanted_title[title_capacity];  // what the program says it is doing

void show_title(const char* text) { std::snprintf(wanted_title, sizeof wanted_title, "%s", text); }

static char fatal_detail[512];

void set_fatal_detail(const char* text) {
    std::snprintf(fatal_detail, sizeof fatal_detail, "%s", text ? text : "");
}

void fatal_error(int code, const char* where) {
    char how[32];
    std::snprintf(how, sizeof how, "fatal %d", code);
    finish_journal(how);
    console_stop();
    std::fprintf(stderr, "Runtime error %03d at %s.\n", code, where);
    if (fatal_detail[0]) std::fprintf(stderr, "%s\n", fatal_detail);
    std::exit(code);
}
