// solo end to end in a tmux pane of 80 x 50: the menu, editing and prompts, a
// match under the arrow keys with help, pause and F10, quitting, a missing
// settings file, the processor time of a paced match, and a program that
// answers while the computer is deep in thought.
#include <csignal>
#include <chrono>
#include "tests/e2e/program_pane.h"

// Colours 0 4 2 15 14 9, speed 10, no hard signs, no active ball, walls of 10,
// no balls, no nevtupik, no limits, tree depth 0.
static const char* const test_settings =
    "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";

constexpr int green = 2;  // worm 2's colour 2 on the terminal

// Worm 2's head: the green face (no balls play, and worm 1 is red).
static bool find_worm_2(const TmuxScreen& cells, int& column, int& row) {
    return find_face(cells, green, column, row);
}

class Solo : public ProgramPane {
protected:
    Solo() : ProgramPane(SOLO_PROGRAM, "gamma.zt1") {}

    void start_in_menu() { ProgramPane::start_in_menu(test_settings); }
    // Polls the screen with its colours until worm 2's head stands where
    // where_ok accepts it, and leaves it in column and row.
    bool wait_for_worm_2(int& column, int& row, bool (*where_ok)(int, int, int, int), int last_column = -1,
                         int last_row = -1) {
        bool found = tmux_wait_until_styled(
            tmux,
            [&](const TmuxScreen& cells) {
                return find_worm_2(cells, column, row) && where_ok(column, row, last_column, last_row);
            },
            wait_seconds);
        if (!found) screen = tmux_capture(tmux);
        return found;
    }
};

TEST_F(Solo, MenuShowsEveryItemAtItsPlace) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(20, 3, "tree depth        0"));
    const char* rows[] = {
        "   turbo Zoltrane v1.01☻",
        "   a game of worms and balls☻",
        "",
        " ☻ Start!!!!         ☻",
        "   Quit!!!!!          ☻",
        "   background color  ☻",
        "   wall color        ☻",
        "   ъ color           ☻",
        "   worm 1 color      ☻",
        "   worm 2 color      ☻",
        "   ball color        ☻",
        "   active ball      ☻FALSE",
        "   ъ amount          0",
        "   speed (fps)       10",
        "   wall length       10",
        "   balls amount      0",
        "   nevtupik         ☻FALSE",
        "   time limit (min)  0",
        "   frag limit        0",
        "   tree depth        0",
    };
    for (int i = 0; i < 20; ++i) {
        std::string expected = rows[i];
        EXPECT_EQ(at(i + 1, 0, count(expected) + 1), expected + " ") << "row " << i + 1;
    }
    TmuxScreen cells = tmux_screen(tmux);
    ASSERT_GE(cells.size(), 10u);
    EXPECT_EQ(cells[7][21].foreground, 12) << "wall colour 9, light blue";
    EXPECT_EQ(cells[9][21].foreground, 1) << "worm 1 colour 4, red";
    EXPECT_EQ(cells[10][21].foreground, 2) << "worm 2 colour 2, green";
}

TEST_F(Solo, ItemsAreEditedAndWrittenBackOnQuit) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu());
    keys({"Down", "Down", "Down", "Right"});  // wall colour 9 -> 10
    ASSERT_NO_FATAL_FAILURE(wait_for_at(7, 1, "☻ wall color"));
    keys({"Down", "Down", "Down", "Down", "Down", "Enter"});  // active ball on
    ASSERT_NO_FATAL_FAILURE(wait_for_at(12, 1, "☻ active ball      ☻TRUE "));
    keys({"Down", "Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(23, 0, "enter ъ number [0..4000] "));
    ASSERT_TRUE(tmux_type(tmux, "12 abc"));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(23, 0, "enter ъ number [0..4000] 12 abc"));
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(13, 3, "ъ amount          12 "));
    EXPECT_EQ(at(23, 0, 40), std::string(40, ' ')) << "the prompt is gone with the next pass";
    keys({"Down", "Enter"});  // speed: letters leave it as it was
    ASSERT_NO_FATAL_FAILURE(wait_for_at(23, 0, "enter speed (fps) [1..1001] "));
    ASSERT_TRUE(tmux_type(tmux, "fast"));
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(23, 0, std::string(40, ' ')));
    EXPECT_EQ(at(14, 3, 21), "speed (fps)       10 ");
    TmuxScreen cells = tmux_screen(tmux);
    EXPECT_EQ(cells[7][21].foreground, 10) << "wall colour 10, light green";
    for (int i = 0; i < 10; ++i) keys({"Up"});  // back to the top
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    EXPECT_EQ(read_settings(), "0\r\n4\r\n2\r\n15\r\n14\r\n10\r\n10\r\n12\r\n1\r\n10\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
}

TEST_F(Solo, AMatchUnderTheArrowKeysWithHelpPauseAndF10) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu());
    ASSERT_NO_FATAL_FAILURE(start_match());
    // The first frame may reach the pane in parts: its last row tells it is whole.
    ASSERT_NO_FATAL_FAILURE(wait_for_at(50 - 1, 35, "██████████"));
    EXPECT_EQ(at(0, 26, 3), "══☻");
    EXPECT_EQ(at(0, 52, 3), "☻══");
    for (int row : {1, 10, 41, 50 - 1}) EXPECT_EQ(at(row, 35, 10), "██████████") << "row " << row;
    EXPECT_EQ(at(11, 35, 10), std::string(10, ' '));

    // The worm runs up its column until told otherwise.
    int column = 0, row = 0;
    ASSERT_TRUE(wait_for_worm_2(column, row, [](int, int, int, int) { return true; })) << screen;
    EXPECT_EQ(column, 19);
    keys({"Left"});
    ASSERT_TRUE(wait_for_worm_2(column, row, [](int c, int, int, int) { return c <= 16; })) << screen;

    keys({"F1"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(13, 0, "техническая поддержка: http://zoltrane.invalid/"));
    EXPECT_EQ(at(5, 0, 5), "help ");
    EXPECT_EQ(at(8, 0, 26), "2st worm (green) - arrows ");
    EXPECT_EQ(at(9, 0, 22), "space-pause, f10-exit ");
    EXPECT_EQ(at(11, 0, 34), "zoltrane for 1 player - ai vs you ");
    keys({"x"});  // any key goes back to the match

    // A pause stops the worm and the clock: once the screen stands (a frame
    // is a tenth of a second), it stands for two seconds more.
    keys({"Space"});
    ASSERT_TRUE(tmux_wait_still(tmux, 0.5, wait_seconds, &screen)) << screen;
    TmuxScreen before = tmux_screen(tmux);
    std::string paused = tmux_capture(tmux);
    ASSERT_TRUE(tmux_holds(tmux, [&](const std::string& s) { return s == paused; }, 2, &screen))
        << "the paused match moved:\n" << paused << "\nthen\n" << screen;
    int paused_column = 0, paused_row = 0;
    ASSERT_TRUE(find_worm_2(before, paused_column, paused_row));
    keys({"x"});
    ASSERT_TRUE(wait_for_worm_2(column, row, [](int c, int r, int c0, int r0) { return c != c0 || r != r0; },
                                paused_column, paused_row)) << screen;

    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    EXPECT_EQ(read_settings(), test_settings);
}

TEST_F(Solo, AMissingSettingsFileEndsWithError2) {
    ASSERT_NO_FATAL_FAILURE(start());
    int status = -1;
    ASSERT_TRUE(wait_exit(status)) << tmux_capture(tmux);
    EXPECT_EQ(status, 2);
    EXPECT_NE(tmux_capture(tmux).find("Runtime error 002 at "), std::string::npos) << tmux_capture(tmux);
    EXPECT_EQ(access(path("gamma.zt1").c_str(), F_OK), -1) << "no file was created";
}

// utime + stime of a process, in seconds.
static double processor_seconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos) return -1;
    std::istringstream fields(stat.substr(end_of_name + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {  // field 3 is the state
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

TEST_F(Solo, APacedMatchSleepsBetweenFrames) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu());
    ASSERT_NO_FATAL_FAILURE(start_match());
    int pid = program_pid();
    ASSERT_GT(pid, 0);
    // Two seconds of play by the match's own clock, from one tick to the next but one.
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));
    double used = processor_seconds(pid);
    ASSERT_GE(used, 0);
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:03"));
    double spent = processor_seconds(pid) - used;
    std::printf("processor time over two seconds of play: %.3f s\n", spent);
    EXPECT_LT(spent, 0.1) << "processor seconds over two seconds of play";
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// Speed 0 or below in the file: the menu shows 1, the match goes at one frame a
// second by its own clock, and the file holds 1 once written back.
class SoloSlowest : public Solo, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoloSlowest, SpeedAtOrBelowZeroPlaysAtOneFrameASecond) {
    std::string settings = test_settings;
    settings.replace(settings.find("10\r\n0\r\n0\r\n10"), 2, GetParam());
    ASSERT_NO_FATAL_FAILURE(ProgramPane::start_in_menu(settings.c_str()));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(14, 3, "speed (fps)       1 "));
    ASSERT_NO_FATAL_FAILURE(start_match());
    int column = 0, row = 0, row_then = 0;
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));
    ASSERT_TRUE(wait_for_worm_2(column, row_then, [](int, int, int, int) { return true; })) << screen;
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:04"));
    ASSERT_TRUE(wait_for_worm_2(column, row, [](int, int, int, int) { return true; })) << screen;
    int steps = (row_then - row + 49) % 49;  // up its column, one row a frame
    EXPECT_GE(steps, 2) << "frames over three seconds";
    EXPECT_LE(steps, 4) << "frames over three seconds";
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    std::string expected = test_settings;
    expected.replace(expected.find("10\r\n0\r\n0\r\n10"), 2, "1");
    EXPECT_EQ(read_settings(), expected);
}

INSTANTIATE_TEST_SUITE_P(ZeroAndNegative, SoloSlowest, ::testing::Values("0", "-5"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '-' ? "Minus" : "") + (info.param + (info.param[0] == '-'));
                         });

// The settings above with 32 balls and tree depth 12: the first frame's search
// takes minutes.
static const char* const deep_settings =
    "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n32\r\n0\r\n0\r\n0\r\n12\r\n";

static double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class SoloThinking : public Solo {
protected:
    // Starts a match whose first frame is a search of minutes, and waits until
    // the field stands on the screen while the computer thinks.
    void start_deep_match() {
        ASSERT_NO_FATAL_FAILURE(ProgramPane::start_in_menu(deep_settings));
        ASSERT_NO_FATAL_FAILURE(wait_for_at(20, 3, "tree depth        12"));
        ASSERT_NO_FATAL_FAILURE(start_match());
        ASSERT_NO_FATAL_FAILURE(expect_field_of_the_first_frame());
    }
    // The status line and the walls are drawn; the clock, drawn at the end of
    // the first frame, is not, and no worm has stepped: the search is on.
    void expect_field_of_the_first_frame() {
        ASSERT_NO_FATAL_FAILURE(wait_for_at(1, 35, "██████████"));
        EXPECT_EQ(at(0, 26, 3), "══☻");
        EXPECT_EQ(at(0, 16, 6), "      ") << "the first frame has not been played:\n" << screen;
        EXPECT_EQ(screen.find("☻", screen.find('\n')), std::string::npos) << "a worm stepped:\n" << screen;
    }
};

TEST_F(SoloThinking, F10DuringADeepSearchReachesTheMenuWithinASecond) {
    ASSERT_NO_FATAL_FAILURE(start_deep_match());
    const auto typed = std::chrono::steady_clock::now();
    keys({"F10"});
    bool back = tmux_wait_until(
        tmux, [](const std::string& s) { return tmux_text(s, 4, 1, 11) == "☻ Start!!!!"; }, 1.0, &screen);
    const double answer = seconds_since(typed);
    std::printf("F10 to the menu during a depth-12 search with 32 balls: %.3f s\n", answer);
    ASSERT_TRUE(back) << "no menu within a second of F10:\n" << screen;
    EXPECT_LT(answer, 1.0);
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    EXPECT_EQ(read_settings(), deep_settings);
}

// Keys typed ahead during the search wait for the frame; an F10 (or Escape
// then 0) behind them still ends the match at once, also behind more arrows
// than the terminal keeps.
TEST_F(SoloThinking, F10BehindManyArrowsReachesTheMenuWithinASecond) {
    const std::vector<std::string> arrows = {"Up", "Left", "Down", "Right"};
    struct Case {
        int arrows;
        std::vector<std::string> end;
    } cases[] = {{100, {"F10"}}, {100, {"Escape", "0"}}, {700, {"F10"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.arrows) + " arrows, then " + c.end[0]);
        ASSERT_NO_FATAL_FAILURE(start_deep_match());
        std::vector<std::string> typed;
        for (int i = 0; i < c.arrows; ++i) typed.push_back(arrows[i % 4]);
        keys(typed);
        const auto sent = std::chrono::steady_clock::now();
        keys(c.end);
        bool back = tmux_wait_until(
            tmux, [](const std::string& s) { return tmux_text(s, 4, 1, 11) == "☻ Start!!!!"; }, 1.0, &screen);
        const double answer = seconds_since(sent);
        std::printf("%d arrows, then %s, to the menu during a depth-12 search: %.3f s\n", c.arrows,
                    c.end[0].c_str(), answer);
        ASSERT_TRUE(back) << "no menu within a second:\n" << screen;
        ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
        EXPECT_EQ(read_settings(), deep_settings);
        tmux_stop(tmux);
    }
}

TEST_F(SoloThinking, AResizeDuringADeepSearchRedraws) {
    ASSERT_NO_FATAL_FAILURE(start_deep_match());
    ASSERT_TRUE(tmux_resize(tmux, 70, 40));
    ASSERT_NO_FATAL_FAILURE(wait_for("Zoltrane needs a terminal of 80 x 26 or larger;"));
    ASSERT_NO_FATAL_FAILURE(wait_for("this one is 70 x 40."));
    ASSERT_TRUE(tmux_resize(tmux, 80, 50));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 56, "http://zoltrane.invalid/"));
    ASSERT_NO_FATAL_FAILURE(expect_field_of_the_first_frame());
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// The ending signals give the terminal back from their handler, search or not.
TEST_F(SoloThinking, EndingSignalsDuringADeepSearchGiveTheTerminalBackWithinASecond) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::remove(path("exit_status").c_str());
        ASSERT_NO_FATAL_FAILURE(start_deep_match());
        EXPECT_EQ(tmux_format(tmux, "#{alternate_on} #{keypad_cursor_flag}"), "1 1");
        int pid = program_pid();
        ASSERT_GT(pid, 0);
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(pid, signal), 0);
        int status = -1;
        ASSERT_TRUE(wait_exit(status)) << tmux_capture(tmux);
        const double answer = seconds_since(sent);
        std::printf("%s during a deep search to the program's end: %.3f s\n", strsignal(signal), answer);
        EXPECT_LT(answer, 1.0);
        EXPECT_EQ(status, 128 + signal);
        // As after a quit: the normal screen back and the cursor keys in their normal mode.
        EXPECT_EQ(tmux_format(tmux, "#{alternate_on} #{keypad_cursor_flag}"), "0 0") << "the terminal given back";
        tmux_stop(tmux);
    }
}
