// The terminal backend of the console layer: shows the page through ncursesw,
// turns keys into PC codes, keeps the clock and the random numbers, and gives
// the terminal back on every way out.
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

// The menu never writes its last row, so that it fits an 80 x 24 terminal.
constexpr int menu_rows_needed = menu_rows - 1;

constexpr int escape_delay_ms = 25;  // curses waits this long after an Escape for a sequence
constexpr int64_t escape_digit_ns = 1000000000;  // a person's Escape then 1 or 0: F1 or F10
constexpr int key_queue_size = 64;   // PC codes read from the terminal, not yet taken
constexpr int key_room_needed = 3;   // the most one character gives: a held Escape and an arrow

static volatile sig_atomic_t started;  // the terminal is ours
static volatile sig_atomic_t resumed;  // back from a suspend: take it again, redraw all
static bool screen_made;
constexpr int input_fd = STDIN_FILENO;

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

// ---- Signals ----------------------------------------------------------------

static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];
static struct sigaction previous_ending[ending_signal_count];
static struct sigaction previous_suspend, previous_continue;
static sigset_t held_signals;  // the ending ones and suspend
static sigset_t wake_signals;  // those and the ones that want the page shown: resize, continue

// When a stop began (set by the suspend handler) and when it ended (set by the
// continue handler), in nanoseconds of the monotonic clock; 0 when not known.
static std::atomic<int64_t> stopped_at, continued_at;
static_assert(std::atomic<int64_t>::is_always_lock_free, "the handlers set these");

static int64_t monotonic_ns();

// The handlers call endwin, so they must never run inside a curses call.
// Holding gives the mask as it was, for releasing.
static sigset_t hold(const sigset_t& signals) {
    sigset_t was;
    sigprocmask(SIG_BLOCK, &signals, &was);
    return was;
}
static sigset_t hold_signals() { return hold(held_signals); }
static void release_signals(const sigset_t& was) { sigprocmask(SIG_SETMASK, &was, nullptr); }

static void on_ending_signal(int sig) {
    if (started) endwin();
    started = 0;
    journal_signal_end(sig);  // write(2) only
    raise(sig);  // the handler was reset to the default and the signal is not blocked
}

static void install_suspend_handler();

static void on_suspend(int) {
    int saved_errno = errno;
    if (started) endwin();
    stopped_at.store(monotonic_ns());
    raise(SIGTSTP);  // the default action: stop here until continued
    install_suspend_handler();
    resumed = 1;
    errno = saved_errno;
}

// Also after a stop we could not see coming (SIGSTOP): redraw, and let the
// clock know how long the match stood.
static void on_continue(int) {
    continued_at.store(monotonic_ns());
    resumed = 1;
}

// While one handler runs, no other ending or suspending one may cut in; the
// handler's own signal stays unblocked, so that raising it takes the default.
static void handler_mask(sigset_t& mask, int own) {
    sigemptyset(&mask);
    for (int sig : ending_signals)
        if (sig != own) sigaddset(&mask, sig);
    if (own != SIGTSTP) sigaddset(&mask, SIGTSTP);
}

static void install_suspend_handler() {
    struct sigaction action = {};
    action.sa_handler = on_suspend;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    handler_mask(action.sa_mask, SIGTSTP);
    sigaction(SIGTSTP, &action, nullptr);
}

// A signal ignored when we started (nohup, a background job) stays ignored.
static void install_signal_handlers() {
    sigemptyset(&held_signals);
    for (int i = 0; i < ending_signal_count; ++i) {
        sigaddset(&held_signals, ending_signals[i]);
        sigaction(ending_signals[i], nullptr, &previous_ending[i]);
        if (previous_ending[i].sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = on_ending_signal;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        handler_mask(action.sa_mask, ending_signals[i]);
        sigaction(ending_signals[i], &action, nullptr);
    }
    sigaddset(&held_signals, SIGTSTP);
    wake_signals = held_signals;
    sigaddset(&wake_signals, SIGWINCH);
    sigaddset(&wake_signals, SIGCONT);
    sigaction(SIGTSTP, nullptr, &previous_suspend);
    if (previous_suspend.sa_handler != SIG_IGN) install_suspend_handler();
    struct sigaction action = {};
    action.sa_handler = on_continue;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCONT, &action, &previous_continue);
}

static void restore_signal_handlers() {
    for (int i = 0; i < ending_signal_count; ++i) sigaction(ending_signals[i], &previous_ending[i], nullptr);
    sigaction(SIGTSTP, &previous_suspend, nullptr);
    sigaction(SIGCONT, &previous_continue, nullptr);
}

// ---- Clock ------------------------------------------------------------------

// The clock runs only while the player can see the match: it stands while the
// program is stopped and while the page cannot be shown (the terminal too
// small), so that a match goes on afterwards where it was left.
static bool clock_ready;
static long double wall_origin;  // seconds since local midnight at start-up
static int64_t monotonic_origin;  // nanoseconds of the monotonic clock then
static int64_t stood_ns;          // how long the clock has stood in all
static int64_t standing_since;    // nonzero while it stands: since when
static int64_t awake_at;          // the last time we know the program ran

static int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

static int64_t awake_now() { return awake_at = monotonic_ns(); }

static void take_clock_origin() {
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
static void count_stop() {
    int64_t back = continued_at.exchange(0);
    if (!back) return;
    int64_t stop = stopped_at.exchange(0);
    if (stop < awake_at) stop = awake_at;
    if (!standing_since && back > stop) stood_ns += back - stop;
}

static void stand_clock() {
    if (!standing_since) standing_since = awake_now();
}

static void run_clock() {
    if (standing_since) stood_ns += awake_now() - standing_since;
    standing_since = 0;
}

static long double live_clock() {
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

// ---- Keys -------------------------------------------------------------------

static int key_queue[key_queue_size];
static int key_head, key_count;

static void push_key(int code) {
    key_queue[(key_head + key_count) % key_queue_size] = code;
    ++key_count;
}

static void push_extended(int code) {
    push_key(key_extended);
    push_key(code);
}

static int pop_key() {
    int code = key_queue[key_head];
    key_head = (key_head + 1) % key_queue_size;
    --key_count;
    return code;
}

struct ExtendedKey {
    int curses_key;
    int pc_code;
};

static const ExtendedKey extended_keys[] = {
    {KEY_UP, key_up}, {KEY_DOWN, key_down}, {KEY_LEFT, key_left}, {KEY_RIGHT, key_right},
    {KEY_F(1), key_f1}, {KEY_F(2), 60}, {KEY_F(3), 61}, {KEY_F(4), 62}, {KEY_F(5), 63},
    {KEY_F(6), 64}, {KEY_F(7), 65}, {KEY_F(8), 66}, {KEY_F(9), 67}, {KEY_F(10), key_f10},
    {KEY_F(11), 133}, {KEY_F(12), 134}, {KEY_HOME, 71}, {KEY_END, 79}, {KEY_PPAGE, 73},
    {KEY_NPAGE, 81}, {KEY_IC, 82}, {KEY_DC, 83}, {KEY_B2, 76},
};

static bool page_on_screen;  // the terminal shows the page as in shown[]
static char shown_notice[96];  // or this notice, when too small for the page

// The terminal's picture is lost: the next showing sends everything.
static void terminal_resized() {
    page_on_screen = false;
    shown_notice[0] = 0;
    clearok(curscr, TRUE);
}

static void take_function_key(wint_t key) {
    if (key == KEY_ENTER) return push_key(key_enter);
    if (key == KEY_BACKSPACE) return push_key(key_backspace);
    for (const ExtendedKey& k : extended_keys)
        if (static_cast<wint_t>(k.curses_key) == key) return push_extended(k.pc_code);
}

static void take_character(wint_t c) {
    if (c == 0) return;  // Ctrl-Space: no key of ours, and never the start of an extended one
    if (c == '\r' || c == '\n') return push_key(key_enter);
    if (c == 127 || c == 8) return push_key(key_backspace);
    if (c < 128) return push_key(static_cast<int>(c));
    for (int code = 128; code < 256; ++code)
        if (cp866_unicode[code] == c) return push_key(code);
}

// What an Escape from the terminal has begun. curses turns the sequences it
// knows into keys; the rest it hands over byte by byte, and those we swallow
// whole, so that no part of them (a mouse report, say) reads as keys.
enum EscapeState {
    escape_none,
    escape_held,     // a lone Escape: 27, unless 1 or 0 follows within a second
    escape_control,  // inside "Escape [": parameters until a final byte
    escape_single,   // after "Escape O": one byte more
    escape_mouse,    // after curses' mouse key: the report's bytes
};

static EscapeState escape_state;
static int64_t escape_due;  // when a held Escape is given as 27
static int mouse_bytes;      // of a mouse report, still to come

// Mouse reports come although we never ask for them when a program before us
// left the terminal reporting. After the "Escape [ M" that curses knows come
// three bytes of button and place; after an "Escape [ <" it knows, numbers up
// to a final letter.
constexpr int mouse_report_bytes = 3;

static void give_held_escape() {
    if (escape_state == escape_held) push_key(key_escape);
    escape_state = escape_none;
}

// came_with_escape: read in the same pass as the Escape, so sent with it.
static void take_escaped(wint_t c, bool came_with_escape) {
    switch (escape_state) {
    case escape_control:
        if (c >= 0x20 && c <= 0x3F) return;  // parameter and intermediate bytes
        escape_state = escape_none;
        if (c >= 0x40 && c <= 0x7E) return;  // the final byte
        break;                                // not a sequence after all: a key
    case escape_single:
        escape_state = escape_none;
        if (c >= 0x20 && c <= 0x7E) return;
        break;
    case escape_mouse:
        if (mouse_bytes == mouse_report_bytes && c >= '0' && c <= '9') {
            escape_state = escape_control;
            return;
        }
        if (--mouse_bytes == 0) escape_state = escape_none;
        return;
    case escape_held:
        // Escape then 1 is F1, Escape then 0 is F10, as in terminal file managers.
        escape_state = escape_none;
        if (c == '1') return push_extended(key_f1);
        if (c == '0') return push_extended(key_f10);
        if (came_with_escape && c == '[') {
            escape_state = escape_control;
            return;
        }
        if (came_with_escape && c == 'O') {
            escape_state = escape_single;
            return;
        }
        push_key(key_escape);
        break;
    case escape_none: break;
    }
    if (c == 27) {
        escape_state = escape_held;
        escape_due = monotonic_ns() + escape_digit_ns;
        return;
    }
    take_character(c);
}

// Reads what the terminal has without waiting; the rest stays in the terminal.
static void take_input() {
    wint_t c;
    int kind;
    bool after_escape = false;
    while (key_count <= key_queue_size - key_room_needed && (kind = get_wch(&c)) != ERR) {
        if (kind == KEY_CODE_YES) {
            if (c == KEY_RESIZE) {
                terminal_resized();  // never a key for the game
                continue;
            }
            give_held_escape();  // a key curses knew ends whatever came before it
            if (c == KEY_MOUSE) {
                escape_state = escape_mouse;
                mouse_bytes = mouse_report_bytes;
            }
            take_function_key(c);
            after_escape = false;
            continue;
        }
        take_escaped(c, after_escape);
        after_escape = escape_state == escape_held;
    }
    if (escape_state == escape_held && monotonic_ns() >= escape_due && key_count < key_queue_size)
        give_held_escape();
}

// ---- The terminal going away ------------------------------------------------

// The terminal is gone (hang-up, end of input, a read error): end as a hang-up
// would, rather than wait for keys that can never come. This holds also when
// hang-ups are ignored, since nothing could ever end the program then.
[[noreturn]] static void input_lost() {
    finish_journal("terminal lost");
    console_stop();
    signal(SIGHUP, SIG_DFL);
    sigset_t hang_up;
    sigemptyset(&hang_up);
    sigaddset(&hang_up, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hang_up, nullptr);
    raise(SIGHUP);
    std::exit(EXIT_FAILURE);
}

// What poll said of the terminal: readable with nothing to read is its end.
static void check_revents(short revents) {
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) input_lost();
    if (!(revents & POLLIN)) return;
    int waiting = 0;
    if (ioctl(input_fd, FIONREAD, &waiting) != 0 || waiting == 0) input_lost();
}

// Looks without waiting whether the terminal is still there.
static void check_terminal() {
    pollfd input = {input_fd, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) check_revents(input.revents);
}

// ---- Showing the page -------------------------------------------------------

static ScreenCell shown[page_cells];
static ScreenMode shown_mode;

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
static void show_page() {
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
// Flow control is off, so that Ctrl-S cannot freeze the screen.
static void take_terminal_modes() {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    curs_set(0);
    set_escdelay(escape_delay_ms);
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

// ---- Waiting ----------------------------------------------------------------

// Sleeps until the terminal has something for us (a key, its end), a signal
// wants the page shown (a resize, a resume), or a held Escape's second is up.
// With the key queue full the keys wait in the terminal, and only its end or a
// signal wakes us. The caller holds the waking signals since it last looked, so that none slips
// in unseen before the sleep; the sleep lets them in with the mask was.
static void wait_for_terminal(const sigset_t& was) {
    bool room = key_count <= key_queue_size - key_room_needed;
    pollfd input = {input_fd, static_cast<short>(room ? POLLIN : 0), 0};  // a hang-up is told anyway
    timespec timeout = {0, 0};
    bool timed = escape_state == escape_held;
    if (timed) {
        int64_t left = escape_due - monotonic_ns();
        if (left > 0) timeout = {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    }
    if (ppoll(&input, 1, timed ? &timeout : nullptr, &was) > 0) check_revents(input.revents);
}

bool key_available() {
    show_page();
    if (replaying()) return replay_key_test();
    note_key_test(key_count > 0);
    return key_count > 0;
}

void listen_keys() { show_page(); }

int waiting_keys(int* codes, int capacity) {
    if (replaying()) return replay_waiting(codes, capacity);
    int n = key_count < capacity ? key_count : capacity;
    for (int i = 0; i < n; ++i) codes[i] = key_queue[(key_head + i) % key_queue_size];
    note_waiting(codes, n);
    return n;
}

int read_key() {
    console_start();  // a key needs the terminal
    if (replaying()) {
        show_page();
        return replay_key();
    }
    for (bool waited = false;; waited = true) {
        sigset_t was = hold(wake_signals);
        show_page();
        if (key_count > 0) {
            release_signals(was);
            if (waited) note_pace(live_clock());  // the replay waits as long
            note_key(key_queue[key_head]);
            return pop_key();
        }
        wait_for_terminal(was);
        release_signals(was);
    }
}

// For the replay's viewer (console/replay_terminal.cpp): the page shown, the
// clock that stands while stopped or too small, a key typed or -1, and a nap
// that input or a waking signal ends early (-1: no end).
void show_page_now() { show_page(); }

long double standing_clock() { return live_clock(); }

int live_key() {
    show_page();
    return key_count > 0 ? pop_key() : -1;
}

void nap_for_input(int milliseconds) {
    sigset_t was = hold(wake_signals);
    show_page();
    pollfd input = {input_fd, POLLIN, 0};
    timespec timeout = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    if (key_count == 0 && ppoll(&input, 1, milliseconds < 0 ? nullptr : &timeout, &was) > 0)
        check_revents(input.revents);
    release_signals(was);
}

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

// ---- Random numbers and the fatal report ------------------------------------

double random_real() {
    if (replaying()) return replay_random();
    double value = generator_real();
    note_random(value);
    return value;
}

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
