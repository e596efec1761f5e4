// The terminal's signals: the ending ones give the terminal back and end as
// they would; a suspend gives it back and stops; a continue asks for a redraw.
#include <curses.h>
#include <errno.h>
#include <signal.h>
#include "console/journal.h"
#include "console/terminal.h"

volatile sig_atomic_t started;
volatile sig_atomic_t resumed;

static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];
static struct sigaction previous_ending[ending_signal_count];
static struct sigaction previous_suspend, previous_continue;
static sigset_t held_signals;  // the ending ones and suspend
sigset_t wake_signals;

std::atomic<int64_t> stopped_at, continued_at;
static_assert(std::atomic<int64_t>::is_always_lock_free, "the handlers set these");

sigset_t hold(const sigset_t& signals) {
    sigset_t was;
    sigprocmask(SIG_BLOCK, &signals, &was);
    return was;
}
sigset_t hold_signals() { return hold(held_signals); }
void release_signals(const sigset_t& was) { sigprocmask(SIG_SETMASK, &was, nullptr); }

static void on_ending_signal(int sig) {
    if (started) endwin();
    give_title_back();
    started = 0;
    journal_signal_end(sig);  // write(2) only
    raise(sig);  // the handler was reset to the default and the signal is not blocked
}

static void install_suspend_handler();

static void on_suspend(int) {
    int saved_errno = errno;
    if (started) endwin();
    give_title_back();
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
void install_signal_handlers() {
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

void restore_signal_handlers() {
    for (int i = 0; i < ending_signal_count; ++i) sigaction(ending_signals[i], &previous_ending[i], nullptr);
    sigaction(SIGTSTP, &previous_suspend, nullptr);
    sigaction(SIGCONT, &previous_continue, nullptr);
}
