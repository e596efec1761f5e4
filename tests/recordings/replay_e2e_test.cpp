// Recording and replaying end to end in tmux: a solo match played in one pane
// with --record, then shown again in another with --replay; the screens held
// by the pauses (and the menu) must come back cell for cell, colours included.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/e2e/program_pane.h"

namespace {

// Active balls, hard signs, walls, nevtupik and a shallow search, ten frames a second.
const char settings_text[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n20\r\n1\r\n10\r\n3\r\n1\r\n0\r\n0\r\n2\r\n";

bool same_cells(const TmuxScreen& a, const TmuxScreen& b) {
    if (a.size() != b.size()) return false;
    for (size_t row = 0; row < a.size(); ++row) {
        if (a[row].size() != b[row].size()) return false;
        for (size_t column = 0; column < a[row].size(); ++column) {
            const TmuxCell &x = a[row][column], &y = b[row][column];
            if (x.glyph != y.glyph || x.foreground != y.foreground || x.background != y.background ||
                x.bold != y.bold || x.blink != y.blink)
                return false;
        }
    }
    return true;
}

int differing_cells(const TmuxScreen& a, const TmuxScreen& b) {
    int n = 0;
    for (size_t row = 0; row < a.size() && row < b.size(); ++row)
        for (size_t column = 0; column < a[row].size() && column < b[row].size(); ++column) {
            const TmuxCell &x = a[row][column], &y = b[row][column];
            n += x.glyph != y.glyph || x.foreground != y.foreground || x.background != y.background;
        }
    return n;
}

void nap(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

class Replay : public ProgramPane {
protected:
    Replay() : ProgramPane(std::string(SOLO_PROGRAM) + " --record run.zrec", "gamma.zt1") {}
    void TearDown() override {
        tmux_stop(replay);
        if (!folder.empty()) {
            std::remove(path("run.zrec").c_str());
            std::remove(path("replay_status").c_str());
        }
        ProgramPane::TearDown();
    }

    // The screen once it has stood still for a while: a pause holds it.
    TmuxScreen still_screen() {
        TmuxScreen last = tmux_screen(tmux);
        for (int tries = 0; tries < 50; ++tries) {
            nap(0.25);
            TmuxScreen now = tmux_screen(tmux);
            if (same_cells(now, last)) return now;
            last = now;
        }
        ADD_FAILURE() << "the screen never stood still";
        return last;
    }

    // Records a match with two pauses; returns the menu and the paused screens.
    std::vector<TmuxScreen> record_match() {
        std::vector<TmuxScreen> held;
        write_settings(settings_text);
        start();
        wait_for("turbo Zoltrane v1.01");
        held.push_back(still_screen());
        keys({"Enter"});
        wait_for_at(0, 56, "http://zoltrane.invalid/");
        nap(0.6);
        keys({"Up"});
        nap(0.5);
        keys({"Space"});
        held.push_back(still_screen());
        nap(1.0);
        keys({"Space"});
        nap(0.7);
        keys({"Left"});
        nap(0.6);
        keys({"Space"});
        held.push_back(still_screen());
        nap(1.0);
        keys({"Space"});
        nap(0.5);
        keys({"F10"});
        wait_for("turbo Zoltrane v1.01");
        keys({"Down", "Enter"});
        int status = -1;
        EXPECT_TRUE(wait_exit(status));
        EXPECT_EQ(status, 0);
        return held;
    }

    void start_replay() {
        ASSERT_TRUE(tmux_start(replay,
                               "env -u HOME -u XDG_CONFIG_HOME " + std::string(SOLO_PROGRAM) +
                                   " --replay run.zrec; echo $? > replay_status",
                               80, 50, folder));
    }

    // Waits until the replay's pane shows screen exactly.
    bool replay_shows(const TmuxScreen& screen, double timeout, int& closest) {
        closest = 1 << 30;
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        while (std::chrono::steady_clock::now() < end) {
            TmuxScreen now = tmux_screen(replay);
            if (same_cells(now, screen)) return true;
            int d = differing_cells(now, screen);
            if (d < closest) closest = d;
            nap(0.01);
        }
        return false;
    }

    int replay_status() {
        for (int tries = 0; tries < 500; ++tries) {
            std::ifstream in(path("replay_status"));
            std::string line;
            if (std::getline(in, line) && !line.empty()) return std::atoi(line.c_str());
            nap(0.02);
        }
        return -1;
    }

    TmuxSession replay;
};

TEST_F(Replay, ShowsTheRecordedScreensCellForCell) {
    std::vector<TmuxScreen> held = record_match();
    ASSERT_EQ(held.size(), 3u);
    ASSERT_FALSE(same_cells(held[1], held[2])) << "the two pauses hold different frames";
    std::string settings_before = read_settings();
    ASSERT_NO_FATAL_FAILURE(start_replay());
    const char* names[] = {"the menu", "the first pause", "the second pause"};
    for (size_t i = 0; i < held.size(); ++i) {
        int closest = 0;
        EXPECT_TRUE(replay_shows(held[i], 10, closest)) << names[i] << ": at best " << closest << " cells differ";
    }
    EXPECT_EQ(replay_status(), 0);
    EXPECT_EQ(read_settings(), settings_before) << "a replay writes no settings file";
}

TEST_F(Replay, QLeavesAndPlusRunsFaster) {
    record_match();
    ASSERT_NO_FATAL_FAILURE(start_replay());
    ASSERT_TRUE(tmux_wait_for_text(replay, "http://zoltrane.invalid/", wait_seconds));
    ASSERT_TRUE(tmux_send_keys(replay, {"q"}));
    EXPECT_EQ(replay_status(), 0);
    std::remove(path("replay_status").c_str());
    tmux_stop(replay);

    // At the fastest pace the whole recording (some seven seconds) goes by at once.
    ASSERT_NO_FATAL_FAILURE(start_replay());
    ASSERT_TRUE(tmux_send_keys(replay, {"+", "+", "+", "+"}));
    auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(replay_status(), 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), 5.0);
}

// A replay stopped for three seconds stands still as a match does, and then
// plays the rest at its pace: it ends that much later, not at once.
TEST_F(Replay, AStoppedReplayGoesOnWhereItStood) {
    auto recorded = std::chrono::steady_clock::now();
    record_match();
    const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - recorded).count();
    ASSERT_NO_FATAL_FAILURE(start_replay());
    auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(tmux_wait_for_text(replay, "http://zoltrane.invalid/", wait_seconds));
    int pid = program_pid(replay);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    nap(3);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(replay_status(), 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::printf("recorded in %.1f s, replayed with 3 s stopped in %.1f s\n", run, took);
    EXPECT_GT(took, run + 1.5) << "the replay caught up on the time it stood";
}

TEST_F(Replay, ADamagedTailPlaysUpToItAndSaysWhere) {
    record_match();
    std::vector<std::string> lines;
    {
        std::ifstream in(path("run.zrec"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_GT(lines.size(), 100u);
    size_t cut = lines.size() / 2;
    {
        std::ofstream out(path("run.zrec"));
        for (size_t i = 0; i < cut; ++i) out << lines[i] << "\n";
        out << "c garbage\n";
    }
    ASSERT_TRUE(tmux_start(replay,
                           "env -u HOME -u XDG_CONFIG_HOME " + std::string(SOLO_PROGRAM) +
                               " --replay run.zrec 2> replay_err; echo $? > replay_status",
                           80, 50, folder));
    EXPECT_EQ(replay_status(), 65);
    std::ifstream in(path("replay_err"));
    std::string said;
    std::getline(in, said);
    std::remove(path("replay_err").c_str());
    EXPECT_EQ(said.rfind("replay stopped at line " + std::to_string(cut + 1) + " of run.zrec: ", 0), 0u) << said;
}

TEST_F(Replay, AnEndingSignalCompletesTheRecordingAndTheReplayPlaysToIt) {
    write_settings(settings_text);
    start();
    wait_for("turbo Zoltrane v1.01");
    keys({"Enter"});
    wait_for_at(0, 56, "http://zoltrane.invalid/");
    nap(1.0);
    int pid = program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(wait_exit(status));
    EXPECT_EQ(status, 128 + SIGTERM);
    std::ifstream in(path("run.zrec"));
    std::string line, last;
    int lines = 0;
    while (std::getline(in, line)) {
        last = line;
        ++lines;
    }
    EXPECT_EQ(last, "end signal 15");
    ASSERT_TRUE(tmux_start(replay,
                           "env -u HOME -u XDG_CONFIG_HOME " + std::string(SOLO_PROGRAM) +
                               " --replay run.zrec 2> replay_err; echo $? > replay_status",
                           80, 50, folder));
    EXPECT_EQ(replay_status(), 0);
    std::ifstream err(path("replay_err"));
    std::string said;
    std::getline(err, said);
    std::remove(path("replay_err").c_str());
    EXPECT_EQ(said.rfind("replayed run.zrec: ", 0), 0u) << said;
    EXPECT_NE(said.find("; it ended as recorded at line " + std::to_string(lines) + " (the run ended by signal 15)"),
              std::string::npos)
        << said;
}

// What the recording holds on disk while the program runs: the whole match as
// soon as it has ended, though the buffer is far from full.
TEST_F(Replay, AMatchEndWritesTheRecordingOut) {
    write_settings(settings_text);
    start();
    wait_for("turbo Zoltrane v1.01");
    keys({"Enter"});
    wait_for_at(0, 56, "http://zoltrane.invalid/");
    nap(1.5);
    keys({"F10"});
    wait_for("turbo Zoltrane v1.01");
    nap(0.3);
    std::ifstream in(path("run.zrec"));
    int clock_lines = 0;
    std::string last;
    for (std::string line; std::getline(in, line); last = line) clock_lines += line[0] == 'c';
    EXPECT_GE(clock_lines, 10) << "a second and a half of frames at ten a second";
    EXPECT_NE(last, "end") << "the run goes on";
    keys({"Down", "Enter"});
    int status = -1;
    ASSERT_TRUE(wait_exit(status));
    EXPECT_EQ(status, 0);
}

TEST_F(Replay, ARecordingThatCannotBeWrittenIsRefusedBeforeTheMenu) {
    ASSERT_TRUE(tmux_start(replay,
                           "env -u HOME -u XDG_CONFIG_HOME " + std::string(SOLO_PROGRAM) +
                               " --record no/such/folder/run.zrec 2> replay_err; echo $? > replay_status",
                           80, 50, folder));
    EXPECT_EQ(replay_status(), 1);
    std::ifstream err(path("replay_err"));
    std::string said;
    std::getline(err, said);
    std::remove(path("replay_err").c_str());
    EXPECT_EQ(said, "solo: no/such/folder/run.zrec: cannot write the recording: No such file or directory");
}

}  // namespace
