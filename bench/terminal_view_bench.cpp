// What the terminal is sent for a match at ten frames a second, drawn full in
// 80 x 50 and compact in 80 x 26: the real duel replays one recording (a
// minute of active balls at 10 fps) in a pseudo-terminal of each size, and the
// bytes it writes and the processor time it takes are counted over a window
// of the match. Compact must send no more than full.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr double warm_up_seconds = 1.5;  // the menu and the match's start
constexpr double window_seconds = 8;
constexpr double frames_a_second = 10;  // the recording's speed

double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The processor time a process has run, in seconds, to the nanosecond.
double processor_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = -1;
    in >> nanoseconds;
    return nanoseconds / 1e9;
}

struct Cost {
    double bytes_per_frame = -1, processor_ms_per_frame = -1;
};

// Reads what the program writes until until_time; returns the byte count.
long drain(int master, double until_time) {
    long bytes = 0;
    char buffer[65536];
    for (double now; (now = now_seconds()) < until_time;) {
        pollfd out = {master, POLLIN, 0};
        if (poll(&out, 1, int((until_time - now) * 1000) + 1) <= 0) continue;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes += n;
    }
    return bytes;
}

Cost replay_cost(int rows) {
    winsize size = {};
    size.ws_col = 80;
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return Cost{};
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        execl(DUEL_PROGRAM, DUEL_PROGRAM, "--replay", RECORDINGS_DIR "/duel-time-limit.zrec", "--view", "auto",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    double start = now_seconds();
    drain(master, start + warm_up_seconds);
    double first = processor_seconds(pid);
    long bytes = drain(master, start + warm_up_seconds + window_seconds);
    double used = processor_seconds(pid) - first;
    kill(pid, SIGTERM);
    drain(master, now_seconds() + 0.2);
    waitpid(pid, nullptr, 0);
    close(master);
    double frames = window_seconds * frames_a_second;
    return Cost{bytes / frames, used * 1000 / frames};
}

}  // namespace

// The recording is of duel; solo would refuse it, so duel replays it.
static void ViewsAtTenFramesASecond(benchmark::State& state) {
    Cost full, compact;
    for (auto _ : state) {
        full = replay_cost(50);
        compact = replay_cost(26);
        state.SetIterationTime(2 * window_seconds);
    }
    if (full.bytes_per_frame < 0 || compact.bytes_per_frame < 0) state.SkipWithError("no pseudo-terminal");
    state.counters["full_bytes_per_frame"] = full.bytes_per_frame;
    state.counters["compact_bytes_per_frame"] = compact.bytes_per_frame;
    state.counters["full_cpu_ms_per_frame"] = full.processor_ms_per_frame;
    state.counters["compact_cpu_ms_per_frame"] = compact.processor_ms_per_frame;
    if (compact.bytes_per_frame > full.bytes_per_frame) state.SkipWithError("compact sends more than full");
}
BENCHMARK(ViewsAtTenFramesASecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
