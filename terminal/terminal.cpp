// The terminal backend of the console layer: shows the page through ncursesw
// (colours, glyphs, the full and the compact view, the size notice, the window
// title), takes the terminal and gives it back.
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
#include "terminal/compact.h"
#include "console/system.h"
#include "journal/journal.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"

// The menu never writes its last row, so that it fits an 80 x 24 terminal.
constexpr int menu_rows_needed = menu_rows - 1;


// ---- Colours ----------------------------------------------------------------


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
    utf8_glyphs = utf8;
    for (int code = 0; code < 256; ++code) {
        if (utf8) glyphs[code] = static_cast<wchar_t>(cp866_unicode[code]);
        else if (code < 32) glyphs[code] = ascii_low[code];
        else if (code < 127) glyphs[code] = code;
        else if (code == 127) glyphs[code] = '^';
        else glyphs[code] = ascii_high[code - 128];
    }
}

// ---- Showing the page -------------------------------------------------------

void set_view(MatchView view) { chosen_view = view; }


void terminal_resized() {
    page_on_screen = false;
    shown_notice[0] = 0;
    clearok(curscr, TRUE);
}

void wait_shown(bool waiting) { waiting_for_key = waiting; }

void show_below(const char* text) { std::snprintf(below_wanted, sizeof below_wanted, "%s", text); }

static void follow_terminal_size() {
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        is_term_resized(size.ws_row, size.ws_col))
        resizeterm(size.ws_row, size.ws_col);
}

static void draw_glyph(int column, int row, wchar_t glyph, uint8_t attribute) {
    const Style& style = style_of(attribute);
    wchar_t text[2] = {glyph, 0};
    int pair = style.pair;
    cchar_t cell;
    setcchar(&cell, text, style.flags, 0, &pair);
    mvwadd_wch(stdscr, row, column, &cell);  // the bottom-right cell reports an error but is drawn
}

static void draw_cell(int column, int row, ScreenCell word) {
    draw_glyph(column, row, glyphs[word & 0xFF], static_cast<uint8_t>(word >> 8));
}

// A match plays in 80 x 50, or compact from 80 x 26 where the block characters are.
static bool compact_possible() { return utf8_glyphs && chosen_view != view_full; }

static Showing choose_showing() {
    if (current_mode() == mode_menu)
        return COLS >= menu_columns && LINES >= menu_rows_needed ? showing_full : showing_notice;
    if (current_mode() == mode_guide)
        return COLS >= guide_columns && LINES >= guide_rows ? showing_full : showing_notice;
    bool full = COLS >= match_columns && LINES >= match_rows;
    bool compact = compact_possible() && COLS >= match_columns && LINES >= compact_rows;
    if (compact && (chosen_view == view_compact || !full)) return showing_compact;
    return full ? showing_full : showing_notice;
}

// The terminal rows a match's page takes in the view chosen.
static int rows_shown(Showing showing) { return showing == showing_compact ? compact_rows : match_rows; }

static void place_page(Showing showing) {
    origin_column = origin_row = 0;
    if (current_mode() != mode_match) return;
    origin_column = (COLS - match_columns) / 2;
    origin_row = (LINES - rows_shown(showing)) / 2;
}

// A space of the notice that never breaks a line: the ones inside "80 x 26".
constexpr char kept_space = '\x1f';
constexpr int size_text_capacity = 32;

// "COLUMNS x ROWS", kept on one line.
static const char* size_text(char* out, int columns, int rows) {
    std::snprintf(out, size_text_capacity, "%d%cx%c%d", columns, kept_space, kept_space, rows);
    return out;
}

static void notice_text(char* notice, size_t capacity) {
    char needed[size_text_capacity], here[size_text_capacity];
    size_text(here, COLS, LINES);
    const WayOut& way = way_out(current_mode());
    if (current_mode() == mode_menu) {
        std::snprintf(notice, capacity, "%s needs a terminal of %s;\nthis one is %s.\n%s", way.name,
                      size_text(needed, menu_columns, menu_rows_needed), here, way.words);
    } else if (current_mode() == mode_guide) {
        std::snprintf(notice, capacity, "%s needs a terminal of %s;\nthis one is %s.\n%s", way.name,
                      size_text(needed, guide_columns, guide_rows), here, way.words);
    } else if (compact_possible()) {
        std::snprintf(notice, capacity, "%s needs a terminal of %s or larger;\nthis one is %s.\n%s", way.name,
                      size_text(needed, match_columns, compact_rows), here, way.words);
    } else {
        std::snprintf(notice, capacity, "%s needs a terminal of %s;\nthis one is %s.\n%s%s", way.name,
                      size_text(needed, match_columns, match_rows), here,
                      chosen_view == view_full ? "" : "The compact view needs block characters: a UTF-8 locale.\n",
                      way.words);
    }
}

// The notice's lines, each broken between words where it is wider than the
// terminal, as pieces of text.
constexpr int notice_pieces_most = 32;
struct NoticePiece {
    const char* text;
    int length;
};

static int lay_out_notice(const char* text, int width, NoticePiece* pieces) {
    int count = 0;
    while (*text && count < notice_pieces_most) {
        int length = int(std::strcspn(text, "\n"));
        while (length > width && count < notice_pieces_most) {
            int cut = width;
            while (cut > 0 && text[cut] != ' ') --cut;
            if (cut == 0) cut = width;  // a word wider than the terminal
            pieces[count++] = {text, cut};
            int skip = text[cut] == ' ' ? cut + 1 : cut;
            text += skip;
            length -= skip;
        }
        if (count < notice_pieces_most) pieces[count++] = {text, length};
        text += length;
        if (*text == '\n') ++text;
    }
    return count;
}

// The notice stands in the middle of the terminal, its lines aligned on the left.
static void show_notice() {
    char notice[sizeof shown_notice];
    notice_text(notice, sizeof notice);
    if (!page_on_screen && std::strcmp(notice, shown_notice) == 0) return;
    NoticePiece pieces[notice_pieces_most];
    int count = lay_out_notice(notice, COLS > 0 ? COLS : 1, pieces);
    int widest = 0;
    for (int i = 0; i < count; ++i)
        if (pieces[i].length > widest) widest = pieces[i].length;
    int top = LINES > count ? (LINES - count) / 2 : 0, left = COLS > widest ? (COLS - widest) / 2 : 0;
    erase();
    for (int i = 0; i < count; ++i) {
        char line[sizeof shown_notice];
        for (int k = 0; k < pieces[i].length; ++k) line[k] = pieces[i].text[k] == kept_space ? ' ' : pieces[i].text[k];
        mvaddnstr(top + i, left, line, pieces[i].length);
    }
    refresh();
    std::strcpy(shown_notice, notice);
    page_on_screen = false;
}

// While the notice is up nothing typed acts on what it hides but its ways out,
// which become what the game takes to leave from where it stands, as the front
// end handed them down.
static void take_way_out() {
    ScreenMode mode = current_mode();
    const WayOut& way = way_out(mode);
    if (replaying() || leaving || !drop_keys_but_leaving(way)) return;
    const KeyCodes& given = cursor_shown ? way.line : waiting_for_key ? way.waiting : way.running;
    give_keys(given.codes, given.count);
    leaving = true;
    leaving_from = mode;
}

// Page row row as text on the page's terminal row at: the cells that changed, or all.
static bool draw_text_row(int row, int at, bool all) {
    bool changed = false;
    int columns = page_columns();
    const ScreenCell* words = page_row(row);
    for (int column = 0; column < columns; ++column) {
        ScreenCell word = words[column];
        ScreenCell& was = shown[row * columns + column];
        if (!all && word == was) continue;
        draw_cell(origin_column + column, origin_row + at, word);
        was = word;
        changed = true;
    }
    return changed;
}

static bool draw_full(bool all) {
    bool changed = false;
    int rows = page_rows();
    int visible_rows = rows < LINES - origin_row ? rows : LINES - origin_row;
    for (int row = 0; row < visible_rows; ++row) changed |= draw_text_row(row, row, all);
    return changed;
}

// The status line and the rows of text as the full view draws them, the rest
// in pairs. As in the full view, shown[] holds the page words last sent: a
// terminal cell is drawn again when one of its page words changed, or when
// its row changed between text and pairs.
static bool draw_compact(bool all) {
    bool holds_text[match_rows] = {};
    if (waiting_for_key || cursor_shown)
        for (int row = 1; row < match_rows; ++row) holds_text[row] = row_holds_text(page_row(row), match_columns, field_letters());
    int8_t before[compact_rows];
    std::memcpy(before, text_rows_shown, sizeof before);
    lay_out_text_rows(holds_text, text_rows_shown);
    bool bright_backgrounds = colour_depth == 16;
    bool changed = false;
    for (int t = 0; t < compact_rows; ++t) {
        int text_row = text_rows_shown[t];
        bool whole_row = all || text_row != before[t];
        if (text_row >= 0) {
            changed |= draw_text_row(text_row, t, whole_row);
            continue;
        }
        int top = 2 * t - 1, bottom = 2 * t;
        bool has_bottom = bottom < match_rows;
        const ScreenCell* upper_words = page_row(top);
        const ScreenCell* lower_words = page_row(has_bottom ? bottom : top);
        for (int column = 0; column < match_columns; ++column) {
            ScreenCell upper = upper_words[column], lower = has_bottom ? lower_words[column] : 0;
            ScreenCell& upper_was = shown[top * match_columns + column];
            ScreenCell& lower_was = shown[(has_bottom ? bottom : top) * match_columns + column];
            if (!whole_row && upper == upper_was && (!has_bottom || lower == lower_was)) continue;
            TerminalCell cell = pair_cells(upper, lower, has_bottom, bright_backgrounds);
            draw_glyph(origin_column + column, origin_row + t, static_cast<wchar_t>(cell.glyph), cell.attribute);
            upper_was = upper;
            if (has_bottom) lower_was = lower;
            changed = true;
        }
    }
    return changed;
}

// The words below a match, centred under it, where the terminal has a row there.
static bool draw_below(Showing showing, bool all) {
    if (current_mode() != mode_match) return false;
    int row = origin_row + rows_shown(showing);
    if (row >= LINES || (!all && std::strcmp(below_wanted, below_shown) == 0)) return false;
    std::strcpy(below_shown, below_wanted);
    wmove(stdscr, row, 0);
    wclrtoeol(stdscr);
    int length = 0;
    for (const char* c = below_wanted; *c; ++c) length += (*c & 0xC0) != 0x80;
    int column = origin_column + (length < match_columns ? (match_columns - length) / 2 : 0);
    for (const char* c = below_wanted; *c && column < COLS;) draw_glyph(column++, row, glyphs[utf8_to_cp866(c)], normal_attribute);
    return true;
}

// Where the page cursor stands on the terminal.
static void place_cursor() {
    int column, row;
    cursor_position(column, row);
    if (shown_as == showing_compact) row = compact_row_of(row, text_rows_shown);
    wmove(stdscr, origin_row + row, origin_column + column);
}

static void send_title();

// Sends the cells that changed since the last showing, or all after a mode
// switch, a change of view, a resize or a resume.
void show_page() {
    if (!started) return;
    sigset_t was = hold_signals();
    note_awake();
    if (resumed) {
        resumed = 0;
        reset_prog_mode();  // keys are read in our modes; the next refresh takes the rest back
        follow_terminal_size();
        terminal_resized();
    }
    check_terminal();  // in our modes, where readable means a key is there
    if (take_input()) terminal_resized();
    if (leaving && current_mode() != leaving_from) leaving = false;
    Showing showing = choose_showing();
    notice_up = showing == showing_notice;
    if (notice_up) {
        show_notice();
        take_way_out();
        if (leaving) run_clock();
        else stand_clock();
    } else {
        run_clock();
        int column_was = origin_column, row_was = origin_row;
        place_page(showing);
        bool all = !page_on_screen || shown_mode != current_mode() || shown_as != showing ||
                   origin_column != column_was || origin_row != row_was;
        if (all) erase();
        bool changed = showing == showing_compact ? draw_compact(all) : draw_full(all);
        changed |= draw_below(showing, all);
        page_on_screen = true;
        shown_mode = current_mode();
        shown_as = showing;
        shown_notice[0] = 0;
        if (cursor_shown) place_cursor();
        if (changed || all) refresh();
    }
    send_title();
    release_signals(was);
}

// Curses leaves the terminal's cursor where the last cell was drawn; while it
// shows, it is moved to the page cursor, where line input's next character goes.
void show_cursor(bool visible) {
    cursor_shown = visible;
    show_page();
    if (!started) return;
    sigset_t was = hold_signals();
    leaveok(stdscr, visible ? FALSE : TRUE);
    curs_set(visible ? 1 : 0);
    if (visible && page_on_screen) place_cursor();
    refresh();
    release_signals(was);
}

// ---- The window title -------------------------------------------------------

// Sent only where the terminal is known to take a title: xterm and the
// terminals that follow it, tmux, screen, or a terminfo status line that is a
// title. The title it had is pushed first and popped on every way out.

static const char push_title[] = "\033[22;2t";  // popped by give_title_back

static bool terminal_takes_title(const char* term) {
    static const char* const kinds[] = {"xterm", "tmux", "screen"};
    for (const char* kind : kinds)
        if (std::strncmp(term, kind, std::strlen(kind)) == 0) return true;
    char* status_line = tigetstr("tsl");
    bool valid = status_line && status_line != reinterpret_cast<char*>(-1);
    return valid && tigetflag("hs") > 0 && std::strncmp(status_line, "\033]", 2) == 0;
}

void show_title(const char* text) {
    std::snprintf(wanted_title, sizeof wanted_title, "%s", text);
    const char* colon = std::strstr(wanted_title, ": ");
    if (colon) std::snprintf(program_name, sizeof program_name, "%.*s", static_cast<int>(colon - wanted_title), wanted_title);
}

// The replay's viewer (terminal/replay_terminal.cpp) says its pace, sent with
// the next showing; pace 0 is as fast as it goes.
void show_replay_pace(long double pace, bool paused) {
    if (pace == said_pace && paused == said_paused) return;
    said_pace = pace;
    said_paused = paused;
    if (paused) std::snprintf(replay_state, sizeof replay_state, "paused");
    else if (pace == 0) std::snprintf(replay_state, sizeof replay_state, "flat out");
    else std::snprintf(replay_state, sizeof replay_state, "%gx", static_cast<double>(pace));
}

static void send_title() {
    if (!title_taken) return;
    char title[sizeof sent_title];
    if (notice_up && program_name[0]) std::snprintf(title, sizeof title, "%s: too small", program_name);
    else if (replaying() && replay_state[0]) std::snprintf(title, sizeof title, "%s: replay %s", program_name, replay_state);
    else std::snprintf(title, sizeof title, "%s", wanted_title);
    if (!title[0] || (title_pushed && std::strcmp(title, sent_title) == 0)) return;
    if (!title_pushed) write_whole(STDOUT_FILENO, push_title, sizeof push_title - 1);
    title_pushed = 1;
    char sequence[sizeof title + 8] = "\033]2;";
    size_t length = std::strlen(sequence);
    for (const char* c = title; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F) sequence[length++] = *c;  // nothing that ends it early
    sequence[length++] = '\a';
    write_whole(STDOUT_FILENO, sequence, length);
    std::strcpy(sent_title, title);
}


// Seconds for what the title says, never recorded and never given to the game.
long double display_seconds() { return monotonic_ns() / 1e9L; }

// ---- Start and stop ---------------------------------------------------------

const char* console_missing() {
    if (!isatty(STDIN_FILENO)) return "standard input is not a terminal";
    if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
    return nullptr;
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
    if (started || replay_headless) return;
    // Without a terminal the modes set would land on whatever else is there.
    if (const char* missing = console_missing()) {
        std::fprintf(stderr, "Zoltrane needs a terminal: %s.\n", missing);
        std::exit(EXIT_FAILURE);
    }
    take_clock_origin();
    setlocale(LC_CTYPE, "");  // the characters only: numbers stay as C writes them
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
        title_taken = terminal_takes_title(term ? term : "");
        std::atexit(console_stop);
        take_terminal_modes();
        keep_terminal_restore();
        choose_colours();
    }  // after a stop, the next refresh takes the terminal back
    started = 1;
    resumed = 0;
    terminal_resized();
    release_signals(was);
}


// For the replay's viewer (terminal/replay_terminal.cpp): the page shown and the
// terminal's keys taken in, without waiting.
void show_page_now() { show_page(); }

// ---- Random numbers and the fatal report ------------------------------------

double random_real() {
    if (replaying()) return replay_random();
    double value = generator_real();
    note_random(value);
    return value;
}


void set_fatal_detail(const char* text) {
    std::snprintf(fatal_detail, sizeof fatal_detail, "%s", text ? text : "");
}

// A replay that fails as its recorded run did ended as recorded: it exits 0.
void fatal_error(int code, const char* where) {
    char how[32], closing[journal_reason_capacity] = "";
    std::snprintf(how, sizeof how, "fatal %d", code);
    finish_journal(how);
    bool replayed = replaying();
    int exit_code = replayed ? replay_ended(how, closing) : code;
    console_stop();
    std::fprintf(stderr, "Runtime error %03d at %s.\n", code, where);
    if (fatal_detail[0]) std::fprintf(stderr, "%s\n", fatal_detail);
    if (replayed) std::fprintf(replay_headless ? stdout : stderr, "%s\n", closing);
    std::exit(exit_code);
}
