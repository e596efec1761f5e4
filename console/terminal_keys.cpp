// The terminal's keys: what curses reads becomes the PC's codes in a queue,
// Escape sequences curses does not know are swallowed, and the waits for a key.
#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <cstdlib>
#include "console/journal.h"
#include "console/terminal.h"

constexpr int64_t escape_digit_ns = 1000000000;  // a person's Escape then 1 or 0: F1 or F10
constexpr int key_queue_size = 64;   // PC codes read from the terminal, not yet taken
constexpr int key_room_needed = 3;   // the most one character gives: a held Escape and an arrow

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
void take_input() {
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

bool drop_keys_but_leaving() {
    bool leaving = false;
    while (key_count > 0) {
        int code = pop_key();
        if (code == 'q' || code == 'Q') leaving = true;
        if (code == key_extended && key_count > 0 && pop_key() == key_f10) leaving = true;
    }
    return leaving;
}

void give_keys(const int* codes, int count) {
    for (int i = 0; i < count && key_count < key_queue_size; ++i) push_key(codes[i]);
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
void check_terminal() {
    pollfd input = {input_fd, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) check_revents(input.revents);
}

// ---- Waiting ----------------------------------------------------------------

// Sleeps until the terminal has something for us (a key, its end), a signal
// wants the page shown (a resize, a resume), or a held Escape's second is up.
// With the key queue full the keys wait in the terminal, and only its end or a
// signal wakes us. The caller holds the waking signals since it last looked, so that none slips
// in unseen before the sleep; the sleep lets them in with the mask was.
void wait_for_terminal(const sigset_t& was) {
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
        wait_shown(true);  // a replay paces the wait as the player waited
        int code = replay_key();
        wait_shown(false);
        return code;
    }
    for (bool waited = false;; waited = true) {
        sigset_t was = hold(wake_signals);
        show_page();
        if (key_count > 0) {
            release_signals(was);
            wait_shown(false);
            if (waited) note_pace(live_clock());  // the replay waits as long
            note_key(key_queue[key_head]);
            return pop_key();
        }
        wait_shown(true);
        show_page();
        wait_for_terminal(was);
        release_signals(was);
    }
}

// For the replay's viewer (console/replay_terminal.cpp): a key typed or -1, and
// a nap that input or a waking signal ends early (-1: no end).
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

