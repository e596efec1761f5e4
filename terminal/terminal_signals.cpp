// The terminal's signals: the ending ones and the crashes give the terminal back
// and end as they would; a suspend gives it back and stops; a continue asks for
// a redraw; a file-size limit is a write error.
#include <curses.h>
#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <cstring>
#include <initializer_list>
#include "console/system.h"
#include "journal/journal.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"


sigset_t hold_signals() { return hold(held_signals); }

// ---- Giving the terminal back ----------------------------------------------

static const char pop_title[] = "\033[23;2t";

// Also from the signal handlers: write(2) only.
void give_title_back() {
    if (!title_pushed) return;
    title_pushed = 0;
    ssize_t ignored = write(STDOUT_FILENO, pop_title, sizeof pop_title - 1);
    (void)ignored;
}

void console_stop() {
    flush_journal();
    if (!started) return;
    sigset_t was = hold_signals();
    run_clock();  // nobody waits for the page now
    endwin();
    give_title_back();
    started = 0;
    restore_signal_handlers();
    release_signals(was);
}


// What curses' endwin sends and sets, kept at start-up for a crash, when curses
// cannot be trusted: the shell's terminal modes, and the strings that show the
// cursor, end the colours, the keypad mode and the alternate screen.

static void add_restore(const char* capability) {
    char* text = tigetstr(capability);
    if (!text || text == reinterpret_cast<char*>(-1)) return;
    int length = int(std::strlen(text));
    if (restore_length + length > restore_capacity) return;
    std::memcpy(restore_bytes + restore_length, text, size_t(length));
    restore_length += length;
}

void keep_terminal_restore() {
    restore_length = 0;
    for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) add_restore(capability);
}

void give_terminal_back(bool by_curses) {
    if (started && by_curses) {
        endwin();
    } else if (started) {
        write_whole(STDOUT_FILENO, restore_bytes, size_t(restore_length));
        if (shell_modes_known) tcsetattr(input_fd, TCSANOW, &shell_modes);
    }
    give_title_back();
}

// ---- The handlers -----------------------------------------------------------

static void on_ending_signal(int sig) {
    journal_signal_end(sig);  // write(2) only, first: the recording is whole whatever follows
    give_terminal_back(true);
    started = 0;
    raise(sig);  // the handler was reset to the default and the signal is not blocked
}

// Then the program dies as it would have: a fault goes back to the action
// before ours (the default, or a sanitizer's that reports it), and the
// instruction, run again on return, faults for good; a signal sent by another
// program or by abort() is raised again with its default action. Either way a
// core dump still comes where one is set up.
static void on_crash(int sig, siginfo_t* info, void*) {
    int saved_errno = errno;
    journal_signal_end(sig);  // write(2) only
    give_terminal_back(false);
    started = 0;
    bool sent = info->si_code <= 0;  // SI_USER, SI_TKILL, SI_QUEUE: not the kernel's
    for (int i = 0; i < crash_signal_count; ++i)
        if (crash_signals[i] == sig) sigaction(sig, &previous_crash[i], nullptr);
    if (sent) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    errno = saved_errno;
}

// Room for the crash handler when the stack itself overflowed (a search too deep).

static void give_crash_stack() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // one is there
    stack_t ours = {};
    ours.ss_sp = crash_stack;
    ours.ss_size = crash_stack_size;
    sigaltstack(&ours, nullptr);
}

static void install_suspend_handler();

static void on_suspend(int) {
    int saved_errno = errno;
    give_terminal_back(true);
    clock_stop_begins();
    raise(SIGTSTP);  // the default action: stop here until continued
    clock_stop_over();  // also when there was no stop (an orphaned process group)
    install_suspend_handler();
    resumed = 1;
    errno = saved_errno;
}

// Also after a stop we could not see coming (SIGSTOP): redraw, and take the
// time the match stood off the clock.
static void on_continue(int) {
    int saved_errno = errno;
    clock_stop_ends();
    resumed = 1;
    errno = saved_errno;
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
// A file-size limit makes a write fail with EFBIG, reported as any failed write,
// instead of ending the program; it stays so to the end, for the last writes.
void install_signal_handlers() {
    shell_modes_known = tcgetattr(input_fd, &shell_modes) == 0;
    signal(SIGXFSZ, SIG_IGN);
    give_crash_stack();
    for (int i = 0; i < crash_signal_count; ++i) {
        sigaction(crash_signals[i], nullptr, &previous_crash[i]);
        if (previous_crash[i].sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_sigaction = on_crash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(crash_signals[i], &action, nullptr);
    }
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
    for (int i = 0; i < crash_signal_count; ++i) sigaction(crash_signals[i], &previous_crash[i], nullptr);
    sigaction(SIGTSTP, &previous_suspend, nullptr);
    sigaction(SIGCONT, &previous_continue, nullptr);
}
