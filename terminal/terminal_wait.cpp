// The game's waits on the terminal: for a key, for the clock, for a look at
// the keys; each shows the page first, as a wait is where the page is sent.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include "console/system.h"
#include "journal/journal.h"
#include "terminal/terminal.h"

// Sleeps until the terminal has something for us (a key, its end), a signal
// wants the page shown (a resize, a resume), a held Escape's second is up, or
// the monotonic time until (0: none). The caller holds the waking signals since
// it last looked, so that none slips in unseen before the sleep; the sleep lets
// them in with the mask was.
void wait_for_terminal(const sigset_t& was, int64_t until) {
    pollfd input = {input_fd, POLLIN, 0};
    timespec timeout = {0, 0};
    int64_t due = input_due();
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
    note_key_test(keys_typed() > 0);
    return keys_typed() > 0;
}

void listen_keys() { show_page(); }

int waiting_keys(int* codes, int capacity) {
    if (replaying()) return replay_waiting(codes, capacity);
    int n = keys_typed() < capacity ? keys_typed() : capacity;
    for (int i = 0; i < n; ++i) codes[i] = typed_key(i);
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
        if (keys_typed() == 0) {
            wait_shown(true);
            show_page();
        }
        if (keys_typed() > 0) {
            release_signals(was);
            wait_shown(false);
            if (waited) note_pace(live_clock());  // the replay waits as long
            note_key(typed_key(0));
            return take_key();
        }
        wait_for_terminal(was);
        release_signals(was);
    }
}

// For the replay's viewer (terminal/replay_terminal.cpp): a key typed or -1, and
// a nap that input or a waking signal ends early (-1: no end).
int live_key() {
    show_page();
    return keys_typed() > 0 ? take_key() : -1;
}

void nap_for_input(int milliseconds) {
    sigset_t was = hold(wake_signals);
    show_page();
    pollfd input = {input_fd, POLLIN, 0};
    timespec timeout = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    if (keys_typed() == 0 && ppoll(&input, 1, milliseconds < 0 ? nullptr : &timeout, &was) > 0)
        check_revents(input.revents);
    release_signals(was);
}


// A match stands still while its page cannot be shown; the clock stands with it.
// The sleep takes in each key as it comes, so that a key's time is when it was
// typed, not when the frame is due (an Escape and its digit may straddle a frame).
void sleep_until(long double when) {
    if (replaying()) return show_page();  // the replay keeps its pace where it reads the clock
    take_clock_origin();
    for (;;) {
        sigset_t was = hold(wake_signals);
        show_page();
        bool standing = clock_standing() && started;
        int64_t due_ns = monotonic_due(when);
        if (!standing && running_now() >= due_ns) {
            release_signals(was);
            return;
        }
        if (started) {
            // A key, a resize or a resume: take it in or show it, then sleep on
            // to the due time as it stands.
            wait_for_terminal(was, standing ? 0 : due_ns);
            release_signals(was);
            continue;
        }
        release_signals(was);
        timespec due = {static_cast<time_t>(due_ns / 1000000000), static_cast<long>(due_ns % 1000000000)};
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != EINTR) return;
    }
}
