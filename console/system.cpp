/*
 * Blocks signals and later puts the earlier mask back, and repeats short or interrupted writes
 * until the buffer is out or fails.
 */
#include "console/system.h"
#include <errno.h>
#include <unistd.h>

void add_ending_signals(sigset_t& signals) {
    for (int sig : ending_signals) sigaddset(&signals, sig);
}

bool write_whole(int fd, const char* bytes, size_t length, off_t at) {
    for (size_t done = 0; done < length;) {
        // After 10 of 25 bytes at offset 100, the next pwrite starts at 110.
        ssize_t put = at < 0 ? write(fd, bytes + done, length - done)
                             : pwrite(fd, bytes + done, length - done, at + off_t(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

sigset_t hold(const sigset_t& signals) {
    sigset_t was;
    sigprocmask(SIG_BLOCK, &signals, &was);
    return was;
}

// Restores the whole mask instead of unblocking, so an inner hold's release leaves the outer
// hold's signals blocked.
void release_signals(const sigset_t& was) { sigprocmask(SIG_SETMASK, &was, nullptr); }
