// The tmux driver itself: a stopped session's server is gone with its socket,
// and a process killed with sessions running leaves neither server nor socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/e2e/tmux.h"

namespace fs = std::filesystem;

// Runs the driver through both ways a session can end. One test stops its session itself and
// checks that the socket and the pane's program go. The other runs a helper program that kills
// itself with a session open, then follows the socket path and the pane's process id it left. Both
// ask again until a time limit, since processes end a little after the call that ends them.
constexpr double wait_seconds = 5;

// Gone, or a zombie that only waits for whoever adopted it to collect it.
static bool process_gone(int pid) {
    // Signal 0 delivers nothing and only asks whether the process exists. Any error but ESRCH,
    // such as a lack of permission, means it still does.
    if (kill(pid, 0) != 0) return errno == ESRCH;
    // The state is the third blank-separated field, which holds for a program name without spaces.
    // If the process vanishes before the read, state stays empty and the next poll finds ESRCH.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    stat >> pid_field >> name >> state;
    return state == "Z";
}

// Makes 500 tries 10 ms apart, about 5 s, then one last check after the final sleep.
static bool eventually(const std::function<bool()>& done) {
    for (int tries = 0; tries < int(wait_seconds * 100); ++tries) {
        if (done()) return true;
        usleep(10 * 1000);
    }
    return done();
}

class TmuxDriver : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        char pattern[] = "/tmp/zt-tmux-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, and dir is then still empty.
        if (!dir.empty()) fs::remove_all(dir);
    }
};

TEST_F(TmuxDriver, StopKillsTheServerAndRemovesItsSocket) {
    TmuxSession session;
    // With exec the sleep takes over the shell's process, so pane_pid is the sleep itself.
    ASSERT_TRUE(tmux_start(session, "exec sleep 60"));
    EXPECT_TRUE(fs::is_socket(session.socket)) << session.socket;
    // Asked for while the server still runs to answer. Text that is no number gives 0, which the
    // next line refuses.
    int pane = std::atoi(tmux_format(session, "#{pane_pid}").c_str());
    ASSERT_GT(pane, 0);
    tmux_stop(session);
    EXPECT_FALSE(fs::exists(session.socket)) << session.socket;
    EXPECT_TRUE(eventually([&] { return process_gone(pane); })) << "the pane's program " << pane << " runs on";
    EXPECT_TRUE(fs::is_directory(fs::path(session.socket).parent_path())) << "kept for the process's next sessions";
}

TEST_F(TmuxDriver, AKilledProcessLeavesNoServerAndNoSocket) {
    fs::path pid_file = dir / "pane_pid";
    // The exec lets the program replace popen's shell, so pclose reports its SIGKILL and not a
    // shell's exit status of 137.
    std::string command = "exec '" + std::string(TMUX_ORPHAN_PROGRAM) + "' '" + pid_file.string() + "'";
    FILE* orphan = popen(command.c_str(), "r");
    ASSERT_NE(orphan, nullptr);
    char line[4096] = "";
    bool said = std::fgets(line, sizeof line, orphan) != nullptr;
    int status = pclose(orphan);
    ASSERT_TRUE(said) << "no socket path printed";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    std::string socket = line;
    if (!socket.empty() && socket.back() == '\n') socket.pop_back();
    fs::path folder = fs::path(socket).parent_path();
    int pane = 0;
    std::ifstream(pid_file) >> pane;
    ASSERT_GT(pane, 0) << "the pane never started";

    EXPECT_TRUE(eventually([&] { return !fs::exists(folder); })) << folder << " is left";
    EXPECT_TRUE(eventually([&] { return process_gone(pane); })) << "the pane's program " << pane << " runs on";
}
