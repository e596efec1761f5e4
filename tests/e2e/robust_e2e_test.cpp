// solo end to end against a rough world: no terminal, a terminal that goes away
// or shrinks, a stop, the signals that end a program, and bytes that are no keys.
#include <dirent.h>
#include <signal.h>
#include <algorithm>
#include <cstring>
#include <chrono>
#include <random>
#include <thread>
#include "tests/e2e/program_pane.h"

// Colours 0 4 2 15 14 9, speed 10, no hard signs, no active ball, walls of 10,
// no balls, no nevtupik, no limits, tree depth 0.
static const char* const test_settings =
    "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";

static const std::string solo = SOLO_PROGRAM;
static const std::string help_row = "техническая поддержка: http://zoltrane.invalid/";
constexpr int green = 2;  // worm 2's colour on the terminal

typedef std::chrono::steady_clock Clock;

static double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The state letter of /proc/pid/stat: R, S, T (stopped), Z (gone but for its
// exit status), or 0 when there is no such process.
static char process_state(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end_of_name = stat.rfind(')');
    return end_of_name == std::string::npos || end_of_name + 2 >= stat.size() ? 0 : stat[end_of_name + 2];
}

// Whether the process is gone: no longer there, or only its exit status left.
static bool process_gone(int pid) {
    char state = process_state(pid);
    return state == 0 || state == 'Z';
}

// Waits up to timeout seconds for the process to go; how long it took, or -1.
static double seconds_until_gone(int pid, double timeout) {
    Clock::time_point start = Clock::now();
    while (!process_gone(pid)) {
        if (seconds_since(start) > timeout) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seconds_since(start);
}

class Robust : public ProgramPane {
protected:
    Robust() : ProgramPane(SOLO_PROGRAM, "gamma.zt1") {}
    int checks = 0;

    // A shell as the pane's process, so that solo is its child; its terminal
    // modes noted, in the test's folder.
    void start_shell() {
        write_settings(test_settings);
        ASSERT_TRUE(tmux_start(tmux, "exec env PS1='zt-prompt> ' /bin/sh", 80, 50, folder));
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        type_line("modes=$(stty -g)");
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
    }
    void type_line(const std::string& line) {
        ASSERT_TRUE(tmux_type(tmux, line));
        keys({"Enter"});
    }
    void wait_for_prompt() {
        ASSERT_TRUE(tmux_wait_for_last_row(tmux, "zt-prompt>", wait_seconds, &screen)) << "no prompt in\n" << screen;
    }
    void wait_for_row(const std::string& line) {
        ASSERT_TRUE(tmux_wait_for_row(tmux, line, wait_seconds, &screen)) << "no row \"" << line << "\" in\n" << screen;
    }
    // solo from the shell, in its menu.
    void run_solo_from_shell() {
        type_line(solo);
        ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    }
    // The shell is back, and says the last command's exit status.
    void expect_exit_status(int status) {
        std::string check = std::to_string(++checks);
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        type_line("echo status " + check + " $?");
        wait_for_row("status " + check + " " + std::to_string(status));
    }

    // The shell has its terminal as before: the same modes, echo and canonical
    // input on, the cursor on show, no alternate screen; the settings untouched.
    void expect_terminal_given_back() {
        std::string check = std::to_string(++checks);  // each answer new on the screen
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        type_line("echo check " + check + " $(stty -a | tr -s ' ;' '\\n\\n' | grep -x -e echo -e icanon)");
        wait_for_row("check " + check + " icanon echo");
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        type_line("[ \"$(stty -g)\" = \"$modes\" ] && echo same modes " + check);
        wait_for_row("same modes " + check);
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        EXPECT_EQ(tmux_format(tmux, "#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"), "0 1 0 0")
            << "the main screen, the cursor on show, the keypad as it was";
        EXPECT_EQ(read_settings(), test_settings);
    }

    // solo in a pane of its own: the pane's process, or its child when the
    // shell did not give way to it.
    int pane_program_pid() const {
        std::string pane = tmux_format(tmux, "#{pane_pid}");
        std::ifstream comm("/proc/" + pane + "/comm");
        std::string name;
        comm >> name;
        return name == "solo" ? std::atoi(pane.c_str()) : program_pid();
    }

    // The match clock, columns 16 to 21 of the top row, in seconds.
    int match_clock() {
        std::string clock = at(0, 16, 6);
        size_t colon = clock.find(':');
        if (colon == std::string::npos) return -1;
        return std::atoi(clock.c_str()) * 60 + std::atoi(clock.c_str() + colon + 1);
    }
    // The match is on show: its clock and the walls' last row.
    void wait_for_field() {
        ASSERT_NO_FATAL_FAILURE(wait_for_at(49, 35, "██████████"));
        ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 52, "☻══"));
    }
    bool worm_2_in_column(int column) {
        int c = 0, r = 0;
        return tmux_wait_until_styled(
            tmux, [&](const TmuxScreen& cells) { return find_face(cells, green, c, r) && c == column; },
            wait_seconds);
    }
};

// Without a terminal on standard input or output solo says so in one line and
// ends at once, and neither the terminal nor the settings file is touched.
TEST_F(Robust, NoTerminalNoGame) {
    const char* redirections[] = {"</dev/null", ">out"};
    ASSERT_NO_FATAL_FAILURE(start_shell());
    for (const char* redirection : redirections) {
        SCOPED_TRACE(redirection);
        std::remove(path("exit_status").c_str());
        std::remove(path("out").c_str());
        Clock::time_point start = Clock::now();
        type_line(solo + " " + redirection + " 2>err; echo $? > exit_status");
        int status = 0;
        ASSERT_TRUE(wait_exit(status));
        double taken = seconds_since(start);
        std::printf("solo %s ended with %d after %.2f s\n", redirection, status, taken);
        EXPECT_LT(taken, 1);
        EXPECT_NE(status, 0);
        std::ifstream err(path("err"));
        std::string line, more;
        EXPECT_TRUE(std::getline(err, line) && line.find("terminal") != std::string::npos) << line;
        EXPECT_FALSE(std::getline(err, more)) << "a second line: " << more;
        std::ifstream out(path("out"));
        EXPECT_EQ(out.peek(), std::ifstream::traits_type::eof()) << "nothing written to standard output";
        ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back());
    }
    std::remove(path("err").c_str());
    std::remove(path("out").c_str());
}

struct Place {
    const char* name;
    std::vector<std::string> keys;  // from the menu
    const char* row_text;           // what then shows, at row, column
    int row, column;
};

static const Place places[] = {
    {"menu", {}, "☻ Start!!!!", 4, 1},
    {"number prompt", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"},
     "enter ъ number [0..4000] ", 23, 0},
    {"match", {"Enter"}, "http://zoltrane.invalid/", 0, 56},
    {"pause", {"Enter", "Space"}, "http://zoltrane.invalid/", 0, 56},
    {"help", {"Enter", "F1"}, help_row.c_str(), 13, 0},
};

struct Ending {
    const char* name;
    const char* key;  // typed, or
    int signal;       // sent to the program
};

static const Ending endings[] = {
    {"interrupt", "C-c", SIGINT},
    {"terminate", nullptr, SIGTERM},
    {"hang-up", nullptr, SIGHUP},
};

// Wherever solo is, the signals that end a program give the terminal back and
// leave the settings file as it was.
TEST_F(Robust, EndingSignalsGiveTheTerminalBack) {
    ASSERT_NO_FATAL_FAILURE(start_shell());
    for (const Place& place : places) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(ending.name) + " in the " + place.name);
            ASSERT_NO_FATAL_FAILURE(run_solo_from_shell());
            int pid = program_pid();
            ASSERT_GT(pid, 0);
            if (!place.keys.empty()) keys(place.keys);
            ASSERT_NO_FATAL_FAILURE(wait_for_at(place.row, place.column, place.row_text));
            if (std::string(place.name) == "pause") {
                ASSERT_TRUE(tmux_wait_still(tmux, 0.5, wait_seconds, &screen));
            }
            if (ending.key) {
                keys({ending.key});
            } else {
                ASSERT_EQ(kill(pid, ending.signal), 0);
            }
            ASSERT_NO_FATAL_FAILURE(expect_exit_status(128 + ending.signal));
            ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back());
        }
    }
}

// The other signals that end a program, and those of a crash: each gives the
// terminal back and ends the program by its own signal.
TEST_F(Robust, OtherEndingSignalsAndCrashesGiveTheTerminalBack) {
    ASSERT_NO_FATAL_FAILURE(start_shell());
    type_line("ulimit -c 0");  // no core files in the test's folder
    for (const Place* place : {&places[0], &places[2]}) {
        for (int sig : {SIGSEGV, SIGABRT, SIGUSR1, SIGALRM, SIGPIPE}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + " in the " + place->name);
            ASSERT_NO_FATAL_FAILURE(run_solo_from_shell());
            int pid = program_pid();
            ASSERT_GT(pid, 0);
            if (!place->keys.empty()) keys(place->keys);
            ASSERT_NO_FATAL_FAILURE(wait_for_at(place->row, place->column, place->row_text));
            ASSERT_EQ(kill(pid, sig), 0);
            ASSERT_NO_FATAL_FAILURE(expect_exit_status(128 + sig));
            ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back());
        }
    }
}

// Signals ignored when solo started (a shell's trap '' INT, nohup) stay
// ignored: none of them ends it, each is behind a key that is answered, and it
// quits as usual.
TEST_F(Robust, EndingSignalsIgnoredAtTheStartStayIgnored) {
    ASSERT_NO_FATAL_FAILURE(start_shell());
    type_line("sh -c \"trap '' INT TERM HUP QUIT USR1 USR2 ALRM PIPE; exec " + solo + "\"");
    ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    int pid = program_pid();
    ASSERT_GT(pid, 0);
    bool on_quit = false;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        ASSERT_EQ(kill(pid, sig), 0);
        keys({on_quit ? "Up" : "Down"});
        on_quit = !on_quit;
        ASSERT_NO_FATAL_FAILURE(wait_for_at(on_quit ? 5 : 4, 1, "☻"));
    }
    keys({"C-c", "Down", "Enter"});
    ASSERT_NO_FATAL_FAILURE(expect_exit_status(0));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back());
}

// A file-size limit of nothing: saving on Quit fails as a write does, with the
// report and its line, exit status 27 (EFBIG), the terminal given back, the
// old file whole and no temporary file beside it.
TEST_F(Robust, AFileSizeLimitIsAWriteError) {
    ASSERT_NO_FATAL_FAILURE(start_shell());
    type_line("sh -c 'ulimit -f 0; exec " + solo + "'");
    ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    keys({"Down", "Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for("Runtime error 027 at frontend/settings_file.cpp"));
    ASSERT_NO_FATAL_FAILURE(wait_for("solo: cannot write settings: gamma.zt1: File too large"));
    ASSERT_NO_FATAL_FAILURE(expect_exit_status(27));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back());
    std::vector<std::string> left;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.') left.push_back(entry->d_name);
        closedir(listing);
    }
    EXPECT_EQ(left, std::vector<std::string>{"gamma.zt1"}) << "no temporary file";
}

// The terminal going away ends the match within a second, also when hang-ups
// are ignored; the settings file stays as it was.
TEST_F(Robust, KilledPaneEndsTheMatch) {
    for (const char* prefix : {"", "trap '' HUP; "}) {
        SCOPED_TRACE(std::string("\"") + prefix + "\"");
        write_settings(test_settings);
        ASSERT_TRUE(tmux_start(tmux, std::string(prefix) + solo, 80, 50, folder));
        ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
        ASSERT_NO_FATAL_FAILURE(start_match());
        int pid = pane_program_pid();
        ASSERT_GT(pid, 0);
        ASSERT_FALSE(process_gone(pid));
        ASSERT_TRUE(tmux_kill_pane(tmux));
        double taken = seconds_until_gone(pid, wait_seconds);
        std::printf("solo gone %.3f s after its pane%s\n", taken, *prefix ? ", hang-ups ignored" : "");
        EXPECT_GE(taken, 0) << "still running";
        EXPECT_LT(taken, 1);
        EXPECT_EQ(read_settings(), test_settings);
        tmux_stop(tmux);
    }
}

// A match stands still while the terminal is too small, and comes back where it was.
TEST_F(Robust, TooSmallTerminalHoldsTheMatch) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu(test_settings));
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));  // just ticked
    Clock::time_point start = Clock::now();
    ASSERT_TRUE(tmux_resize(tmux, 80, 24));
    ASSERT_NO_FATAL_FAILURE(wait_for("Zoltrane needs a terminal of 80 x 26 or larger;"));
    ASSERT_TRUE(tmux_holds(
        tmux, [](const std::string& s) { return s.find("needs a terminal of 80 x 26 or larger") != std::string::npos; }, 3,
        &screen)) << screen;
    ASSERT_TRUE(tmux_resize(tmux, 80, 50));
    ASSERT_NO_FATAL_FAILURE(wait_for_field());
    int clock = match_clock();
    std::printf("after %.2f s, 3 of them too small, the match clock moved from 1 s to %d s\n",
                seconds_since(start), clock);
    EXPECT_GE(clock, 1);
    EXPECT_LE(clock, 2) << "moved by less than a second, so at most one tick";
    EXPECT_TRUE(worm_2_in_column(19)) << "worm 2 runs on up its column";
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// A match stands still while solo is stopped, and comes back where it was.
TEST_F(Robust, StoppedProgramHoldsTheMatch) {
    ASSERT_NO_FATAL_FAILURE(start_shell());
    ASSERT_NO_FATAL_FAILURE(run_solo_from_shell());
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));
    Clock::time_point start = Clock::now();
    keys({"C-z"});
    ASSERT_NO_FATAL_FAILURE(wait_for("Stopped"));
    ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
    int pid = program_pid();
    for (Clock::time_point stop = Clock::now(); seconds_since(stop) < 3;) {
        ASSERT_EQ(process_state(pid), 'T') << "solo stopped";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    type_line("fg");
    ASSERT_NO_FATAL_FAILURE(wait_for_field());
    int clock = match_clock();
    std::printf("after %.2f s, 3 of them stopped, the match clock moved from 1 s to %d s\n", seconds_since(start),
                clock);
    EXPECT_GE(clock, 1);
    EXPECT_LE(clock, 2) << "moved by less than a second, so at most one tick";
    EXPECT_TRUE(worm_2_in_column(19)) << "worm 2 runs on up its column";
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    keys({"Down", "Enter"});
    ASSERT_NO_FATAL_FAILURE(expect_exit_status(0));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back());
}

// A stop from outside under a shell with job control: the shell says
// "Stopped" over the field and prompts. Its fg continues solo, which draws the
// whole field again, nothing of the shell's left on it. (solo's terminal modes
// are still in force: the shell takes the line at a line feed.)
TEST_F(Robust, AContinueAfterAStopFromOutsideDrawsTheFieldAgain) {
    ASSERT_NO_FATAL_FAILURE(start_shell());
    ASSERT_NO_FATAL_FAILURE(run_solo_from_shell());
    ASSERT_NO_FATAL_FAILURE(start_match());
    int pid = program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    // The shell writes from where solo left the cursor: its lines may wrap.
    auto unwrapped = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
        return s;
    };
    auto shell_shown = [&](const std::string& s) {
        std::string all = unwrapped(s);
        return all.find("Stopped") != std::string::npos && all.find("zt-prompt>") != std::string::npos;
    };
    ASSERT_TRUE(tmux_wait_until(tmux, shell_shown, wait_seconds, &screen)) << "no Stopped and prompt in\n" << screen;
    ASSERT_TRUE(tmux_type(tmux, "fg"));
    keys({"C-j"});
    auto shell_gone = [&](const std::string& s) {
        std::string all = unwrapped(s);
        return all.find("Stopped") == std::string::npos && all.find("zt-prompt>") == std::string::npos;
    };
    EXPECT_TRUE(tmux_wait_until(tmux, shell_gone, wait_seconds, &screen)) << "the shell's lines stay over the field\n"
                                                                          << screen;
    ASSERT_NO_FATAL_FAILURE(wait_for_field());
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    keys({"Down", "Enter"});
    ASSERT_NO_FATAL_FAILURE(expect_exit_status(0));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back());
}

// The same for SIGSTOP, which solo cannot see coming, until SIGCONT. (A SIGTSTP
// from outside does not stop a pane's program without a job-control shell:
// its process group is orphaned.)
TEST_F(Robust, SigstopHoldsTheMatch) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu(test_settings));
    ASSERT_NO_FATAL_FAILURE(start_match());
    int pid = pane_program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));
    Clock::time_point start = Clock::now();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    for (Clock::time_point stopped = Clock::now(); seconds_since(stopped) < 3;) {
        char state = process_state(pid);
        ASSERT_TRUE(state == 'T' || seconds_since(stopped) < 0.5) << "solo stopped, not " << state;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What the stopped solo left on show, then proof that it runs again:
    // worm 2 a step further on.
    int column = -1, row = -1;
    find_face(tmux_screen(tmux), green, column, row);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    int now_column = 0, now_row = 0;
    ASSERT_TRUE(tmux_wait_until_styled(
        tmux,
        [&](const TmuxScreen& cells) {
            return find_face(cells, green, now_column, now_row) && (now_column != column || now_row != row);
        },
        wait_seconds)) << tmux_capture(tmux);
    ASSERT_NO_FATAL_FAILURE(wait_for_field());
    int clock = match_clock();
    std::printf("after %.2f s, 3 of them stopped, the match clock moved from 1 s to %d s\n", seconds_since(start),
                clock);
    EXPECT_GE(clock, 1);
    EXPECT_LE(clock, 2) << "moved by less than a second, so at most one tick";
    EXPECT_EQ(now_column, 19) << "worm 2 runs on up its column";
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// Speed 1001 with 32 balls and a search three deep: the frames run late, and a
// stop falls anywhere, waiting, drawing or searching.
static const char* const fast_settings =
    "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n1001\r\n0\r\n0\r\n10\r\n32\r\n0\r\n0\r\n0\r\n3\r\n";

class FastMatch : public Robust {
protected:
    std::mt19937 random{14};
    Clock::time_point read_at;

    static bool status_line_shown(const std::string& s) { return tmux_text(s, 0, 56, 24) == "http://zoltrane.invalid/"; }
    // The match clock of a screen, in seconds; -1 where the match is not on show.
    static int clock_of(const std::string& s) {
        std::string clock = tmux_text(s, 0, 16, 6);
        size_t colon = clock.find(':');
        if (!status_line_shown(s) || colon == std::string::npos) return -1;
        return std::atoi(clock.c_str()) * 60 + std::atoi(clock.c_str() + colon + 1);
    }
    // The match clock's next tick, seen from one capture to the next: the second
    // it shows then, and in read_at when it was seen; -1 when none came.
    int next_tick() {
        int shown = -1, ticked = -1;
        tmux_wait_until(
            tmux,
            [&](const std::string& s) {
                int now = clock_of(s);
                read_at = Clock::now();
                if (now >= 0 && shown >= 0 && now != shown) ticked = now;
                if (now >= 0) shown = now;
                return ticked >= 0;
            },
            wait_seconds, &screen);
        return ticked;
    }
    // After a stop: the match running on screen again (its field changed since
    // it came back), then the clock's next tick. A clock that counted the stop
    // jumps before that, so the tick shows the second as it counts it.
    int tick_after_continue() {
        std::string first;
        auto field = [](const std::string& s) { return s.substr(s.find('\n') + 1); };
        bool running = tmux_wait_until(
            tmux,
            [&](const std::string& s) {
                if (!status_line_shown(s)) return false;
                if (first.empty()) first = s;
                return field(s) != field(first);
            },
            wait_seconds, &screen);
        EXPECT_TRUE(running) << "the match never ran again\n" << screen;
        return next_tick();
    }
    // A moment within the next half second: wherever it falls, waiting, drawing or searching.
    void run_a_while() { std::this_thread::sleep_for(std::chrono::milliseconds(random() % 500)); }
    // From one tick of the match clock to another: it moved by the time the
    // match ran, the stop's length left out, within what reading the screen
    // takes. A stop of a second counted as playing time, or lost time played,
    // is well outside.
    void expect_clock_ran(int before, Clock::time_point before_at, int after, Clock::time_point after_at,
                          double stopped) {
        constexpr double reading = 0.35;
        double ran = std::chrono::duration<double>(after_at - before_at).count() - stopped;
        std::printf("stopped %.2f s: the clock moved from %d s to %d s in %.2f s of running\n", stopped, before,
                    after, ran);
        ASSERT_GE(before, 0) << "no tick before the stop\n" << screen;
        ASSERT_GE(after, 0) << "no tick after the stop\n" << screen;
        EXPECT_NEAR(after - before, ran, reading) << "the stop counted as playing time, or time played lost";
    }
};

// Ctrl-Z for a second, then fg, again and again: the match clock moves by the
// time the match ran, not by the stop.
TEST_F(FastMatch, SuspendAtFullSpeedHoldsTheMatch) {
    write_settings(fast_settings);
    ASSERT_TRUE(tmux_start(tmux, "exec env PS1='zt-prompt> ' /bin/sh", 80, 50, folder));
    ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
    ASSERT_NO_FATAL_FAILURE(run_solo_from_shell());
    ASSERT_NO_FATAL_FAILURE(start_match());
    int pid = program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:03"));  // the worms grown, the frames late
    int before = next_tick();  // each stop from a tick to a tick, the next from there
    Clock::time_point before_at = read_at;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round + 1));
        run_a_while();
        keys({"C-z"});
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        while (process_state(pid) != 'T') std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Clock::time_point stopped_at = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_EQ(process_state(pid), 'T');
        type_line("fg");
        double stopped = seconds_since(stopped_at);
        int after = tick_after_continue();
        ASSERT_NO_FATAL_FAILURE(expect_clock_ran(before, before_at, after, read_at, stopped));
        before = after;
        before_at = read_at;
    }
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    keys({"Down", "Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
}

// SIGSTOP and SIGCONT at random moments: the same.
TEST_F(FastMatch, SigstopAtFullSpeedHoldsTheMatch) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu(fast_settings));
    ASSERT_NO_FATAL_FAILURE(start_match());
    int pid = pane_program_pid();
    ASSERT_GT(pid, 0);
    int before = next_tick();  // each stop from a tick to a tick, the next from there
    Clock::time_point before_at = read_at;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round + 1));
        run_a_while();
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        while (process_state(pid) != 'T') std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Clock::time_point stopped_at = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 + random() % 500));
        ASSERT_EQ(kill(pid, SIGCONT), 0);
        double stopped = seconds_since(stopped_at);
        int after = tick_after_continue();
        ASSERT_NO_FATAL_FAILURE(expect_clock_ran(before, before_at, after, read_at, stopped));
        before = after;
        before_at = read_at;
    }
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// Bytes a terminal may send that are no keys.
struct NoKey {
    const char* name;
    const char* key;    // a tmux key name, or
    const char* bytes;  // typed as they stand
};

static const NoKey no_keys[] = {
    {"NUL (Ctrl-Space)", "C-Space", nullptr},
    {"a mouse report", nullptr, "\x1b[<0;10;10M"},
    {"an older mouse report", nullptr, "\x1b[M !!"},
    {"a sequence nobody knows", nullptr, "\x1b[2;99P"},
};

// In the menu nothing moves nor changes: the next Down goes one item down.
TEST_F(Robust, NoKeysInTheMenu) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu(test_settings));
    keys({"Down", "Down", "Down"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(7, 1, "☻ wall color"));
    for (const NoKey& k : no_keys) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(k.key ? tmux_send_keys(tmux, {k.key}) : tmux_type(tmux, k.bytes));
        keys({"Down"});
        ASSERT_NO_FATAL_FAILURE(wait_for_at(8, 1, "☻ ъ color"));
        EXPECT_EQ(at(7, 1, 1), " ");
        TmuxScreen cells = tmux_screen(tmux);
        ASSERT_GE(cells.size(), 8u);
        EXPECT_EQ(cells[7][21].foreground, 12) << "wall colour 9 as it was";
        keys({"Up"});
        ASSERT_NO_FATAL_FAILURE(wait_for_at(7, 1, "☻ wall color"));
    }
    keys({"Up", "Up", "Up"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    EXPECT_EQ(read_settings(), test_settings);
}

// In a match nothing turns, pauses or ends: the next F1 shows the help.
TEST_F(Robust, NoKeysInAMatch) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu(test_settings));
    ASSERT_NO_FATAL_FAILURE(start_match());
    for (const NoKey& k : no_keys) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(k.key ? tmux_send_keys(tmux, {k.key}) : tmux_type(tmux, k.bytes));
        keys({"F1"});
        ASSERT_NO_FATAL_FAILURE(wait_for_at(13, 0, help_row));
        keys({"x"});
        EXPECT_TRUE(worm_2_in_column(19)) << "worm 2 runs on up its column";
    }
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// A person's Escape then 1 or 0, 300 ms apart, is F1 or F10 in a match.
TEST_F(Robust, EscapeThenDigitAtAPersonsPace) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu(test_settings));
    ASSERT_NO_FATAL_FAILURE(start_match());
    keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys({"1"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(13, 0, help_row));
    keys({"x"});
    keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys({"0"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}
