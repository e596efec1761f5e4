// The terminal's keys: the bytes read from it become the PC's codes in a queue
// (key_decoder.cpp decodes them), and the waits for a key.
#include <cstring>
#include <curses.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <cstdlib>
#include "journal/journal.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal.h"

static KeyDecoder decoder;
static TypedKeys typed;

constexpr int read_chunk = 512;
constexpr int reads_a_look = 16;  // so that a flood of input cannot hold the program in here

[[noreturn]] static void input_lost();

// Curses reads no keys of ours, so a resize is seen here: the size the
// terminal has now against the one curses knows.
static void follow_resize() {
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
    if (!is_term_resized(size.ws_row, size.ws_col)) return;
    resizeterm(size.ws_row, size.ws_col);
    terminal_resized();
}

// Reads what the terminal has without waiting: each byte with the time it came,
// and then whatever waiting has completed (a lone Escape after its second).
void take_input() {
    follow_resize();
    uint8_t bytes[read_chunk];
    int codes[key_codes_most];
    for (int reads = 0; reads < reads_a_look; ++reads) {
        int waiting = 0;
        if (ioctl(input_fd, FIONREAD, &waiting) != 0 || waiting <= 0) break;
        ssize_t got = read(input_fd, bytes, waiting < read_chunk ? size_t(waiting) : sizeof bytes);
        if (got == 0) input_lost();
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            input_lost();
        }
        int64_t now = monotonic_ns();
        for (ssize_t i = 0; i < got; ++i) type_codes(typed, codes, decode_key_byte(decoder, bytes[i], now, codes));
    }
    type_codes(typed, codes, decode_key_wait(decoder, monotonic_ns(), codes));
}

// A key whose first code the game has read keeps its second code for it.
bool drop_keys_but_leaving(const WayOut& way) {
    if (!way.letters[0] && !way.extended) return false;
    bool leaving = false;
    int kept = typed.second_due && typed.count > 0 ? take_typed(typed) : -1;
    while (typed.count > 0) {
        int code = take_typed(typed);
        if (code > 0 && code < 128 && std::strchr(way.letters, code)) leaving = true;
        if (code == key_extended && typed.count > 0 && take_typed(typed) == way.extended && way.extended) leaving = true;
    }
    if (kept >= 0) {
        type_key(typed, &kept, 1);
        typed.second_due = true;
    }
    return leaving;
}

void give_keys(const int* codes, int count) { type_codes(typed, codes, count); }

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
// wants the page shown (a resize, a resume), a held Escape's second is up, or
// the monotonic time until (0: none). The caller holds the waking signals since
// it last looked, so that none slips in unseen before the sleep; the sleep lets
// them in with the mask was.
void wait_for_terminal(const sigset_t& was, int64_t until) {
    pollfd input = {input_fd, POLLIN, 0};
    timespec timeout = {0, 0};
    int64_t due = decoder_due(decoder);
    if (until != 0 && (due == 0 || until < due)) due = until;
    bool timed = due != 0;
    if (timed) {
        int64_t left = due - monotonic_ns();
        if (left > 0) timeout = {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    }
    if (ppoll(&input, 1, timed ? &timeout : nullptr, &was) > 0) check_revents(input.revents);
}

bool key_available() {
    show_page();
    if (replaying()) return replay_key_test();
    note_key_test(typed.count > 0);
    return typed.count > 0;
}

void listen_keys() { show_page(); }

int waiting_keys(int* codes, int capacity) {
    if (replaying()) return replay_waiting(codes, capacity);
    int n = typed.count < capacity ? typed.count : capacity;
    for (int i = 0; i < n; ++i) codes[i] = typed_code(typed, i);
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
    // Every showing takes in what the terminal has: the queue is looked at after
    // the last one, or a key that came while the page was drawn would wait
    // unseen through the sleep.
    for (bool waited = false;; waited = true) {
        sigset_t was = hold(wake_signals);
        show_page();
        if (typed.count == 0) {
            wait_shown(true);
            show_page();
        }
        if (typed.count > 0) {
            release_signals(was);
            wait_shown(false);
            if (waited) note_pace(live_clock());  // the replay waits as long
            note_key(typed_code(typed, 0));
            return take_typed(typed);
        }
        wait_for_terminal(was);
        release_signals(was);
    }
}

// For the replay's viewer (terminal/replay_terminal.cpp): a key typed or -1, and
// a nap that input or a waking signal ends early (-1: no end).
int live_key() {
    show_page();
    return typed.count > 0 ? take_typed(typed) : -1;
}

void nap_for_input(int milliseconds) {
    sigset_t was = hold(wake_signals);
    show_page();
    pollfd input = {input_fd, POLLIN, 0};
    timespec timeout = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    if (typed.count == 0 && ppoll(&input, 1, milliseconds < 0 ? nullptr : &timeout, &was) > 0)
        check_revents(input.revents);
    release_signals(was);
}

