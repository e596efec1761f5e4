// The terminal backend's keys on a pseudo-terminal of the test's own: a child
// process takes it as its terminal and reports every key it reads, while the
// test types, resizes and holds back the drawing by not reading what is drawn.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "console/console.h"

namespace {

double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void report(int fd, const char* text) {
    ssize_t ignored = write(fd, text, strlen(text));
    (void)ignored;
}

void report_code(int fd, int code) {
    char text[16];
    std::snprintf(text, sizeof text, "%d\n", code);
    report(fd, text);
}

// A match page in many colours, so that drawing it whole takes many bytes.
void fill_page() {
    set_mode(mode_match);
    for (int row = 0; row < match_rows; ++row)
        for (int column = 0; column < match_columns; ++column)
            put_word(column, row, static_cast<ScreenCell>(((row * 7 + column * 3) % 255 + 1) << 8 | (2 + column % 2)));
}

// The menu's way of waiting: one blocking read after another.
void read_keys(int out) {
    for (;;) report_code(out, read_key());
}

// A match's way: frames a second and a half apart, the keys read after each.
constexpr double slow_frame = 1.5;

void read_keys_by_frames(int out) {
    long double next = clock_seconds();
    for (;;) {
        next += slow_frame;
        sleep_until(next);
        report(out, "frame\n");
        while (key_available()) report_code(out, read_key());
    }
}

struct PtyChild {
    pid_t pid = -1;
    int master = -1;
    int reports = -1;
    std::string reported;

    PtyChild(void (*loop)(int out), int columns, int rows) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        winsize size = {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
        std::string slave_name = ptsname(master);
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(master);
            close(pipe_ends[0]);
            setsid();
            int slave = open(slave_name.c_str(), O_RDWR);
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("LINES");
            unsetenv("COLUMNS");
            console_start();
            fill_page();
            loop(pipe_ends[1]);
            _exit(0);
        }
        close(pipe_ends[1]);
        reports = pipe_ends[0];
        fcntl(reports, F_SETFL, O_NONBLOCK);
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~PtyChild() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
        if (reports >= 0) close(reports);
    }
    bool started() const { return pid > 0 && reports >= 0; }

    // Reads what the child drew, so that it can draw on.
    void drain() const {
        char buffer[65536];
        while (read(master, buffer, sizeof buffer) > 0) {}
    }
    void take_reports() {
        char buffer[256];
        ssize_t got;
        while ((got = read(reports, buffer, sizeof buffer)) > 0) reported.append(buffer, size_t(got));
    }
    void type(const char* bytes) const {
        ssize_t ignored = write(master, bytes, strlen(bytes));
        (void)ignored;
    }
    void resize(int columns, int rows) const {
        winsize size = {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
    }

    // What the child sleeps in, from /proc: the system call's number, or -1
    // while it runs; and how often it has gone to sleep.
    long sleeping_in() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t close_paren = line.rfind(')');
        if (close_paren == std::string::npos || line.size() < close_paren + 3 || line[close_paren + 2] != 'S')
            return -1;
        std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
        long number = -1;
        return call >> number ? number : -1;
    }
    bool watchable() const {
        std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
        std::string word;
        return call >> word && sleeps() >= 0;
    }
    long sleeps() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
        return -1;
    }
};

bool wait_until(const std::function<bool()>& ready, double seconds) {
    for (double end = now_seconds() + seconds; !ready();) {
        if (now_seconds() > end) return false;
        usleep(1000);
    }
    return true;
}

// A key that comes while the page is being drawn, after the keys were looked
// at, is read: the wait that follows the drawing must not sleep on it.
TEST(TerminalKeys, AKeyTypedWhileThePageIsDrawnIsRead) {
    PtyChild child(read_keys, 100, 60);
    ASSERT_TRUE(child.started());
    if (!child.watchable()) GTEST_SKIP() << "no /proc/PID/syscall to watch the child by";
    ASSERT_TRUE(wait_until([&] { child.drain(); return child.sleeping_in() == SYS_ppoll; }, 5))
        << "the child never waited for a key";
    // Each resize draws the whole page again; undrained, the drawing blocks once
    // the terminal's buffer is full: right after the look at the keys.
    bool blocked = false;
    for (int i = 0; i < 40 && !blocked; ++i) {
        long before = child.sleeps();
        child.resize(101 - i % 2, 60);
        ASSERT_TRUE(wait_until(
            [&] {
                long in = child.sleeping_in();
                return child.sleeps() > before && (in == SYS_ppoll || in == SYS_write);
            },
            5));
        blocked = child.sleeping_in() == SYS_write;
    }
    ASSERT_TRUE(blocked) << "the drawing never filled the terminal";
    child.type("x");
    bool read = wait_until([&] { child.drain(); child.take_reports(); return !child.reported.empty(); }, 3);
    EXPECT_TRUE(read) << "the x was never read";
    EXPECT_EQ(child.reported, "120\n");
}

// A byte's time is when it came, not when a sleeping frame got round to it:
// Escape just before a frame is due and 0 half a second later, in the next
// frame's sleep, are F10.
TEST(TerminalKeys, EscapeThenZeroAcrossAFrameIsF10) {
    PtyChild child(read_keys_by_frames, 80, 50);
    ASSERT_TRUE(child.started());
    auto frames = [&] {
        child.drain();
        child.take_reports();
        int n = 0;
        for (size_t at = child.reported.find("frame"); at != std::string::npos; at = child.reported.find("frame", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(wait_until([&] { return frames() >= 1; }, 5));
    double frame_seen = now_seconds();
    ASSERT_TRUE(wait_until([&] { frames(); return now_seconds() >= frame_seen + slow_frame - 0.3; }, 5));
    child.type("\x1b");
    ASSERT_TRUE(wait_until([&] { frames(); return now_seconds() >= frame_seen + slow_frame + 0.2; }, 5));
    child.type("0");
    ASSERT_TRUE(wait_until([&] { return frames() >= 3; }, 5));
    std::string codes = child.reported;
    for (size_t at; (at = codes.find("frame\n")) != std::string::npos;) codes.erase(at, 6);
    EXPECT_EQ(codes, "0\n68\n");
}

}  // namespace
