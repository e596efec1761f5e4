// The terminal's keys: the bytes read from it become the PC's codes in a queue
// (key_decoder.cpp decodes them), and the terminal going away.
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
#include "terminal/terminal_state.h"


constexpr int read_chunk = 512;
constexpr int reads_a_look = 16;  // so that a flood of input cannot hold the program in here

[[noreturn]] static void input_lost();

// Curses reads no keys of ours, so a resize is seen here: the size the
// terminal has now against the one curses knows.
static void follow_resize(bool& resized) {
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
    if (!is_term_resized(size.ws_row, size.ws_col)) return;
    resizeterm(size.ws_row, size.ws_col);
    resized = true;
}

// Reads what the terminal has without waiting: each byte with the time it came,
// and then whatever waiting has completed (a lone Escape after its second).
bool take_input() {
    bool resized = false;
    follow_resize(resized);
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
    return resized;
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
void check_revents(short revents) {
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

// ---- The queue, for the waits (terminal_wait.cpp) ---------------------------

int keys_typed() { return typed.count; }
int typed_key(int at) { return typed_code(typed, at); }
int take_key() { return take_typed(typed); }
int64_t input_due() { return decoder_due(decoder); }
