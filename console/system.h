// What the rooms share of the system beneath the page: the signals that end a
// run, and a write that goes to the end. Both are safe in a signal handler.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <cstddef>

// The signals that end a run by default (Ctrl-C, a kill, a hang-up, ...): what
// the terminal's handlers catch and the writers hold off.
inline constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};
constexpr int ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];
void add_ending_signals(sigset_t& signals);
// Holds signals off; gives the mask as it was, for releasing.
sigset_t hold(const sigset_t& signals);
void release_signals(const sigset_t& was);
// Writes all of bytes, again where a signal cuts in: by write(2), or by
// pwrite(2) from offset at where at is not negative. False when fd fails.
bool write_whole(int fd, const char* bytes, size_t length, off_t at = -1);
