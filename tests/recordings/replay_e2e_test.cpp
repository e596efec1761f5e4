// Recording and replaying end to end in tmux: a solo match played in one pane
// with --record, then shown again in another with --replay; the screens held
// by the pauses (and the menu) must come back cell for cell, colours included.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/e2e/program_pane.h"

namespace {

// Active balls, hard signs, walls, nevtupik and a shallow search, ten frames a second.
const char settings_text[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n20\r\n1\r\n10\r\n3\r\n1\r\n0\r\n0\r\n2\r\n";

int differing_cells(const TmuxScreen& a, const TmuxScreen& b) {
    int n = 0;
    for (size_t row = 0; row < a.size() && row < b.size(); ++row)
        for (size_t column = 0; column < a[row].size() && column < b[row].size(); ++column) {
            const TmuxCell &x = a[row][column], &y = b[row][column];
            n += x.glyph != y.glyph || x.foreground != y.foreground || x.background != y.background;
        }
    return n;
}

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
        for (int tries = 0; tries < 1000; ++tries) {  // a replay at half its pace takes a while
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
    start_in_menu(settings_text);
    start_match();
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
    start_in_menu(settings_text);
    start_match();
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

// Each recording of the catalogue, described by the program itself without a
// terminal: it plays it through and ends as recorded, with the figures the
// catalogue keeps; a damaged one is described up to its damage.
struct Said {
    int status;
    std::string out;
};

Said run_quietly(const std::string& command) {
    Said said{-1, ""};
    FILE* pipe = popen((command + " < /dev/null 2>&1").c_str(), "r");
    if (!pipe) return said;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) said.out.append(chunk, got);
    int status = pclose(pipe);
    said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return said;
}

std::string expected_line(const std::string& expected, const std::string& key) {
    std::istringstream in(expected);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

TEST(ReplayInfo, DescribesEveryRecordingOfTheCatalogue) {
    DIR* dir = opendir(RECORDINGS_DIR);
    ASSERT_NE(dir, nullptr);
    int described = 0;
    for (dirent* entry; (entry = readdir(dir));) {
        std::string name = entry->d_name;
        if (name.size() < 6 || name.substr(name.size() - 5) != ".zrec") continue;
        std::string file = std::string(RECORDINGS_DIR) + "/" + name;
        std::ifstream in(std::string(RECORDINGS_DIR) + "/" + name.substr(0, name.size() - 5) + ".expected");
        std::stringstream expected;
        expected << in.rdbuf();
        bool solo = name.rfind("solo-", 0) == 0;
        Said said = run_quietly(std::string(solo ? SOLO_PROGRAM : DUEL_PROGRAM) + " --info " + file);
        EXPECT_EQ(said.status, 0) << name << "\n" << said.out;
        EXPECT_EQ(said.out.rfind(file + ": a recording of " + (solo ? "solo" : "duel") + " 1.01", 0), 0u) << said.out;
        EXPECT_NE(said.out.find("\n  speed (fps)       "), std::string::npos) << said.out;
        std::string scores = expected_line(expected.str(), "scores");
        scores.replace(scores.find(' '), 1, " : ");
        int matches = std::atoi(expected_line(expected.str(), "matches").c_str());
        std::string figures = std::to_string(matches) + (matches == 1 ? " match, scores " : " matches, scores ") + scores;
        EXPECT_NE(said.out.find(figures + "; it ended as recorded at line "), std::string::npos)
            << name << ": " << figures << "\n" << said.out;
        ++described;
    }
    closedir(dir);
    EXPECT_GE(described, 10);

    char folder[] = "/tmp/zt-info-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string cut = std::string(folder) + "/cut.zrec", text = std::string(folder) + "/notes.txt";
    {
        std::ifstream in(std::string(RECORDINGS_DIR) + "/solo-pause-help.zrec");
        std::ofstream out(cut);
        std::string line;
        for (int i = 0; i < 300 && std::getline(in, line); ++i) out << line << "\n";
        std::ofstream(text) << "my notes\n";
    }
    Said damaged = run_quietly(std::string(SOLO_PROGRAM) + " --info " + cut);
    EXPECT_EQ(damaged.status, 65);
    EXPECT_NE(damaged.out.find("\nreplay stopped at line 301 of " + cut +
                               ": the recording stops here without its end line (the run was cut off)\n"),
              std::string::npos)
        << damaged.out;
    Said not_one = run_quietly(std::string(SOLO_PROGRAM) + " --info " + text);
    EXPECT_EQ(not_one.status, 65);
    EXPECT_EQ(not_one.out, "solo: " + text + ": not a Zoltrane recording\n");
    std::remove(cut.c_str());
    std::remove(text.c_str());
    rmdir(folder);
}

// A file must end at its end line, and a recorded option the program refuses
// is said in one line naming its line, with --info as with --replay.
TEST(ReplayInfo, RefusesWhatFollowsTheEndAndOptionsOfAnotherProgram) {
    char folder[] = "/tmp/zt-info-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string twice = std::string(folder) + "/twice.zrec";
    std::ifstream in(std::string(RECORDINGS_DIR) + "/solo-pause-help.zrec");
    std::stringstream one;
    one << in.rdbuf();
    std::string text = one.str();
    std::ofstream(twice) << text << text;
    long lines = std::count(text.begin(), text.end(), '\n');
    Said said = run_quietly(std::string(SOLO_PROGRAM) + " --info " + twice);
    EXPECT_EQ(said.status, 65);
    EXPECT_NE(said.out.find("\nreplay stopped at line " + std::to_string(lines + 1) + " of " + twice +
                            ": the recording goes on after its end line\n"),
              std::string::npos)
        << said.out;
    EXPECT_EQ(said.out.find("ended as recorded"), std::string::npos) << said.out;
    std::remove(twice.c_str());

    struct Case {
        const char* program;
        const char* options;
        const char* reason;
    } cases[] = {
        {SOLO_PROGRAM, "--opponent weak", "--opponent is classic or strong, not \"weak\""},
        {SOLO_PROGRAM, "--think 0", "--think takes milliseconds, 1 to 60000, not \"0\""},
        {SOLO_PROGRAM, "--settings mine", "--settings is no option of solo"},
        {DUEL_PROGRAM, "--opponent strong", "--opponent is no option of duel"},
    };
    std::string file = std::string(folder) + "/options.zrec";
    for (const Case& c : cases) {
        std::string name = std::strstr(c.program, "duel") ? "duel" : "solo";
        std::ofstream(file) << "zoltrane-recording 2\nprogram " << name << " 1.01\noptions " << c.options
                            << "\nsettings none\nend\n";
        for (const char* way : {" --info ", " --replay "}) {
            Said refused = run_quietly(std::string(c.program) + way + file);
            EXPECT_EQ(refused.status, 65) << way << c.options;
            EXPECT_EQ(refused.out, name + ": " + file + ": the recording is refused at line 3 (the program's options): " +
                                       c.reason + "\n");
        }
    }
    std::remove(file.c_str());
    rmdir(folder);
}

class Recorded : public Replay {
protected:
    // Runs a command in the replay's pane and waits for its status: 0..255, or -1.
    int run_in_pane(const std::string& arguments, std::string& said) {
        std::remove(path("replay_status").c_str());
        tmux_stop(replay);
        EXPECT_TRUE(tmux_start(replay,
                               "env -u HOME -u XDG_CONFIG_HOME " + std::string(SOLO_PROGRAM) + " " + arguments +
                                   " 2> replay_err; echo $? > replay_status",
                               80, 50, folder));
        int status = replay_status();
        std::ifstream err(path("replay_err"));
        said.clear();
        std::getline(err, said);
        std::remove(path("replay_err").c_str());
        return status;
    }

    // A short match: Enter, a turn, F10 after about two seconds, quit. Returns how long it took.
    double record_short_match() {
        write_settings(settings_text);
        auto begun = std::chrono::steady_clock::now();
        start();
        wait_for("turbo Zoltrane v1.01");
        keys({"Enter"});
        wait_for_at(0, 56, "http://zoltrane.invalid/");
        nap(1.0);
        keys({"Up"});
        nap(1.0);
        keys({"F10"});
        wait_for("turbo Zoltrane v1.01");
        keys({"Down", "Enter"});
        int status = -1;
        EXPECT_TRUE(wait_exit(status));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    }

    // A replay with these viewer's keys typed at its start; how long it took.
    double timed_replay(const std::vector<std::string>& viewer) {
        std::remove(path("replay_status").c_str());
        tmux_stop(replay);
        start_replay();
        auto begun = std::chrono::steady_clock::now();
        if (!viewer.empty()) tmux_send_keys(replay, viewer);
        EXPECT_EQ(replay_status(), 0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    }
};

// --record never writes over what is not a recording, and never over its own settings.
TEST_F(Recorded, TheSettingsFileAndATextFileAreRefusedAndKept) {
    write_settings(settings_text);
    std::ofstream(path("notes.txt")) << "my notes\n";
    ASSERT_EQ(symlink("gamma.zt1", path("other-name").c_str()), 0);
    std::string said;
    EXPECT_EQ(run_in_pane("--record gamma.zt1", said), 1);
    EXPECT_EQ(said, "solo: gamma.zt1: is the settings file this run uses; a recording needs a file of its own");
    EXPECT_EQ(run_in_pane("--record other-name", said), 1);
    EXPECT_EQ(said, "solo: other-name: is the settings file this run uses; a recording needs a file of its own");
    EXPECT_EQ(run_in_pane("--record notes.txt", said), 1);
    EXPECT_EQ(said, "solo: notes.txt: is not a recording; --record replaces nothing else");
    EXPECT_EQ(read_settings(), settings_text);
    std::ifstream notes(path("notes.txt"));
    std::string line;
    std::getline(notes, line);
    EXPECT_EQ(line, "my notes");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(run_in_pane("--replay fifo", said), 65);
    EXPECT_EQ(said, "solo: fifo: cannot read the recording: not a regular file (a FIFO)");
    EXPECT_EQ(run_in_pane("--record fifo", said), 1);
    EXPECT_EQ(said, "solo: fifo: cannot write the recording: not a regular file (a FIFO)");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), 3.0);
    for (const char* f : {"notes.txt", "other-name", "fifo"}) std::remove(path(f).c_str());
}

long double last_clock_reading(const std::string& file, long double& after_enter) {
    std::ifstream in(file);
    long double last = -1;
    bool entered = false;
    after_enter = -1;
    for (std::string line; std::getline(in, line);) {
        if (line == "k 13") entered = true;
        if (line.rfind("c ", 0) != 0) continue;
        last = std::strtold(line.c_str() + 2, nullptr);
        if (entered && after_enter < 0) after_enter = last;
    }
    return last;
}

// Killed outright 3 s into a match, the recording still holds all but the last
// second of it, and its replay stops where it was cut off.
TEST_F(Recorded, AKillLosesAtMostTheLastSecond) {
    start_in_menu(settings_text);
    start_match();
    nap(3.0);
    int pid = program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    nap(0.3);
    long double match_start = 0;
    long double last = last_clock_reading(path("run.zrec"), match_start);
    std::printf("killed 3 s into the match: the recording holds %.2f s of it\n", double(last - match_start));
    EXPECT_GT(double(last - match_start), 1.9) << "of some 3 s of match";
    int lines = 0;
    {
        std::ifstream in(path("run.zrec"));
        for (std::string line; std::getline(in, line);) ++lines;
    }
    std::string said;
    tmux_stop(replay);
    std::remove(path("replay_status").c_str());
    ASSERT_TRUE(tmux_start(replay,
                           "env -u HOME -u XDG_CONFIG_HOME " + std::string(SOLO_PROGRAM) +
                               " --replay run.zrec 2> replay_err; echo $? > replay_status",
                           80, 50, folder));
    tmux_send_keys(replay, {"+", "+", "+", "+"});
    EXPECT_EQ(replay_status(), 65);
    std::ifstream err(path("replay_err"));
    std::getline(err, said);
    std::remove(path("replay_err").c_str());
    EXPECT_EQ(said, "replay stopped at line " + std::to_string(lines + 1) +
                        " of run.zrec: the recording stops here without its end line (the run was cut off)");
}

// A crash or a signal 3 s into a recorded match: the recording holds the match
// up to within a second of it, and its last line says which signal ended it.
TEST_F(Recorded, ACrashOrASignalLeavesTheRecordingWhole) {
    for (int sig : {SIGSEGV, SIGUSR1}) {
        tmux_stop(tmux);
        std::remove(path("exit_status").c_str());
        std::remove(path("run.zrec").c_str());
        start_in_menu(settings_text);
        start_match();
        nap(3.0);
        int pid = program_pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, sig), 0);
        int status = -1;
        ASSERT_TRUE(wait_exit(status));
        EXPECT_EQ(status, 128 + sig);
        long double match_start = 0;
        long double last = last_clock_reading(path("run.zrec"), match_start);
        EXPECT_GT(double(last - match_start), 1.9) << "signal " << sig;
        std::ifstream in(path("run.zrec"));
        std::string line, final_line;
        while (std::getline(in, line)) final_line = line;
        EXPECT_EQ(final_line, "end signal " + std::to_string(sig));
        std::string said;
        EXPECT_EQ(run_in_pane("--replay run.zrec", said), 0) << said;
    }
}

// Twice the pace takes half the time, half the pace twice the time; a pause
// of the viewer's is not caught up on afterwards.
TEST_F(Recorded, ThePaceDividesTheTimeAndAPauseStartsItAfresh) {
    double recorded = record_short_match();
    double twice = timed_replay({"+"});
    double half = timed_replay({"-"});
    std::printf("recorded in %.2f s, replayed at 2x in %.2f s, at 0.5x in %.2f s\n", recorded, twice, half);
    EXPECT_LT(twice, recorded * 0.75);
    EXPECT_GT(half, recorded * 1.5);

    std::remove(path("replay_status").c_str());
    tmux_stop(replay);
    start_replay();
    auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(tmux_wait_for_text(replay, "http://zoltrane.invalid/", wait_seconds));
    tmux_send_keys(replay, {"Space"});
    nap(3.0);
    tmux_send_keys(replay, {"Space"});
    EXPECT_EQ(replay_status(), 0);
    double paused = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::printf("replayed with a pause of 3 s in %.2f s\n", paused);
    EXPECT_GT(paused, recorded + 2.0);
}

// A pause or a change of pace in the middle of a long wait (three seconds in the
// menu before Enter) keeps the rest of the wait: at twice the pace, the two
// seconds left take one; after a pause, the two seconds left take two.
TEST_F(Recorded, AWaitInterruptedByTheViewerKeepsItsRest) {
    start_in_menu(settings_text);
    nap(3.0);
    start_match();
    nap(0.5);
    keys({"F10"});
    wait_for("turbo Zoltrane v1.01");
    quit_from_menu_top();
    struct Case {
        std::vector<std::string> keys;
        double resumed_after;  // from the replay's first second to the key that goes on
        double low, high;      // the match shown this long after that key
    } cases[] = {{{"+"}, 0, 0.7, 1.6}, {{"Space"}, 1.0, 1.6, 2.6}};
    for (const Case& c : cases) {
        std::remove(path("replay_status").c_str());
        tmux_stop(replay);
        start_replay();
        ASSERT_TRUE(tmux_wait_for_text(replay, "turbo Zoltrane v1.01", wait_seconds));
        nap(1.0);
        tmux_send_keys(replay, c.keys);
        if (c.resumed_after > 0) {
            nap(c.resumed_after);
            tmux_send_keys(replay, c.keys);
        }
        auto resumed = std::chrono::steady_clock::now();
        ASSERT_TRUE(tmux_wait_for_text(replay, "http://zoltrane.invalid/", wait_seconds));
        double shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
        EXPECT_GT(shown, c.low) << c.keys[0];
        EXPECT_LT(shown, c.high) << c.keys[0];
        EXPECT_EQ(replay_status(), 0);
    }
}

// The replayed search looks at the viewer's keys as often as the live one looks
// at the player's: q leaves at once, also at tree depth 16.
TEST_F(Recorded, QLeavesAtOnceDuringAReplayedDeepSearch) {
    start_in_menu("0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n20\r\n1\r\n10\r\n3\r\n1\r\n0\r\n0\r\n16\r\n");
    start_match();
    nap(3.0);
    keys({"F10"});
    wait_for("turbo Zoltrane v1.01");
    keys({"Down", "Enter"});
    int status = -1;
    ASSERT_TRUE(wait_exit(status));
    std::remove(path("replay_status").c_str());
    start_replay();
    ASSERT_TRUE(tmux_wait_for_text(replay, "http://zoltrane.invalid/", wait_seconds));
    nap(1.0);  // well inside the first frame's search
    auto asked = std::chrono::steady_clock::now();
    tmux_send_keys(replay, {"q"});
    EXPECT_EQ(replay_status(), 0);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    std::printf("q answered in %.3f s during a replayed depth-16 search\n", took);
    EXPECT_LT(took, 0.3);
}

// A run that a fatal error ended replays to the same error, and that is its
// recorded end: the replay exits 0 and says so.
TEST_F(Recorded, AReplayedFatalErrorEndsAsRecorded) {
    write_settings("0\r\nxx\r\n");
    start();
    int status = -1;
    ASSERT_TRUE(wait_exit(status));
    EXPECT_EQ(status, 106);
    std::string said;
    EXPECT_EQ(run_in_pane("--replay run.zrec", said), 0);
    EXPECT_EQ(said.rfind("Runtime error 106 at ", 0), 0u) << said;
    Said info = run_quietly(std::string(SOLO_PROGRAM) + " --info " + path("run.zrec"));
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("; it ended as recorded at line 5 (the run ended with error 106)\n"), std::string::npos)
        << info.out;
}

}  // namespace
