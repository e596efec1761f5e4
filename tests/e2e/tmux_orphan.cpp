// Starts a tmux session through the tests' driver and is killed with it still
// running, as a test stopped by its time limit is: prints the socket's path,
// waits until the pane has written its shell's process id to the file named.
#include <signal.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include "tests/e2e/tmux.h"

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    static TmuxSession session;  // never destroyed: the process dies first
    if (!tmux_start(session, "echo $$ > '" + std::string(argv[1]) + ".part' && mv '" + argv[1] + ".part' '" +
                                 argv[1] + "' && exec sleep 60"))
        return 1;
    std::printf("%s\n", session.socket.c_str());
    std::fflush(stdout);
    for (int tries = 0; tries < 500 && access(argv[1], F_OK) != 0; ++tries) usleep(10 * 1000);
    raise(SIGKILL);
    return 1;
}
