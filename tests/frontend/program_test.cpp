// Each program's run from start-up to its settings file written back, the same
// tests over solo's record and duel's, each in a fresh current folder.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <gtest/gtest.h>
#include <unistd.h>
#include "tests/frontend/support.h"
#include "duel/duel.h"
#include "solo/solo.h"

namespace {

// What differs between the programs' runs, beside their records.
struct ProgramCase {
    const char* name;
    const Program* program;
    const char* file;        // its settings file
    const char* other_file;  // the other program's, never read nor written
    // A hand-made file, a menu session on it and the normal form it leaves.
    const char* hand_made;
    void (*session)();
    const char* written;
    int16_t tree_depth_after;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

// solo: the ъ colour one step left, then Quit.
void solo_session() {
    for (int i = 0; i < 4; ++i) arrow(0, key_down);  // from the top to the ъ colour
    arrow(0, key_left);   // 14 -> 13
    arrow(0, key_up);
    arrow(0, key_up);
    arrow(0, key_up);     // quit
    script_key(key_enter);
}

// duel: Start wraps up to the frag limit, 250 typed, then Quit.
void duel_session() {
    arrow(0, key_up);
    script_key(key_enter);
    script_text("250\r");
    arrow(0, key_down);  // and back to Start
    arrow(0, key_down);  // Quit
    script_key(key_enter);
}

const ProgramCase program_cases[] = {
    {"solo", &solo_program, "gamma.zt1", "gamma.pal",
     "17\r\n300 7\r\n  +2\r\n\r\n15\r\n14\r\n9\r\n$10\r\n5\r\n2\r\n20\r\n1\r\n0\r\n-1\r\n00050\r\n4\r\n",
     solo_session,
     "1\r\n44\r\n2\r\n15\r\n13\r\n9\r\n16\r\n5\r\n1\r\n20\r\n1\r\n0\r\n-1\r\n50\r\n4\r\n", 4},
    {"duel", &duel_program, "gamma.pal", "gamma.zt1",
     "17\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n2\r\n10\r\n0\r\n0\r\n0\r\n+7\r\n9\r\n",
     duel_session,
     "1\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n1\r\n10\r\n0\r\n0\r\n0\r\n250\r\n", 0},  // 15th never read
};

// The program's file in the normal form: speed 10, no tree depth, and the speed line as given.
std::string plain_file(const ProgramCase& c, const char* speed = "10") {
    const char* values[max_settings_lines] = {"0", "4", "2", "15", "14", "9", speed, "10",
                                              "0", "10", "3", "0", "0", "50", "0"};
    std::string text;
    for (int line = 0; line < c.program->settings_lines; ++line) text += std::string(values[line]) + "\r\n";
    return text;
}

// A fresh current folder for each run; a run reserves its own storage, as the
// programs do at start-up.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        script_reset();
        char pattern[] = "/tmp/zt-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        std::remove("gamma.zt1");
        std::remove("gamma.pal");
        EXPECT_EQ(chdir(home), 0);
        EXPECT_EQ(rmdir(folder.c_str()), 0) << "nothing else left behind";
    }
    static void write_file(const char* name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read_file(const char* name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string file_line(const std::string& text, int line) {
        std::istringstream in(text);
        std::string found;
        for (int i = 0; i < line; ++i) std::getline(in, found);
        return found;
    }
    std::string folder;
    char home[4096];
};

class Lifecycle : public ProgramFolder, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(Lifecycle, AMissingFileEndsWithError2BeforeTheMenuEvenBesideTheOthersFile) {
    const ProgramCase& c = GetParam();
    write_file(c.other_file, plain_file(program_cases[c.program == &solo_program ? 1 : 0]));
    script_key(key_enter);
    try {
        run_program(*c.program);
        FAIL() << "the program went on without its settings";
    } catch (const FatalExit& exit) {
        EXPECT_EQ(exit.code, 2);
        EXPECT_EQ(exit.report.rfind("Runtime error 002 at ", 0), 0u) << exit.report;
    }
    EXPECT_EQ(script_keys_left(), 1) << "no menu was shown";
    EXPECT_EQ(access(c.file, F_OK), -1) << "no file was created";
}

TEST_P(Lifecycle, ANormalQuitWritesTheFileInItsNormalForm) {
    const ProgramCase& c = GetParam();
    write_file(c.file, c.hand_made);
    settings.tree_depth = 5;
    empty_queue(queue_1);
    empty_queue(queue_2);
    enqueue_command(queue_1, dir_left);  // left over from an earlier run in this process
    enqueue_command(queue_2, dir_down);
    menu_cursor = 5;
    end_flag = true;
    c.session();
    EXPECT_EQ(run_program(*c.program), 0);
    EXPECT_EQ(read_file(c.file), c.written);
    EXPECT_EQ(settings.tree_depth, c.tree_depth_after);
    EXPECT_EQ(queue_1.count, 0);
    EXPECT_EQ(queue_2.count, 0);
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(last_menu_key, key_enter);
    EXPECT_EQ(current_mode(), mode_menu);
    EXPECT_EQ(page_text(1, 3, 20), "turbo Zoltrane v1.01");
    EXPECT_EQ(access(c.other_file, F_OK), -1);
}

// q and F10 (Escape then 0) end the program as "Quit!!!!!" does, the file
// written back (one run a test: a run reserves the balls for good).
TEST_P(Lifecycle, TheUsualKeysQuitAsQuitDoes) {
    const ProgramCase& c = GetParam();
    write_file(c.file, c.hand_made);
    for (int i = 0; i < 4; ++i) arrow(0, key_down);  // the ъ colour
    arrow(0, key_left);                              // 14 -> 13
    if (c.program == &solo_program) script_key('q');
    else arrow(0, key_f10);
    EXPECT_EQ(run_program(*c.program), 0);
    std::string file = read_file(c.file);
    EXPECT_EQ(file_line(file, 1), "1\r") << "in its normal form";
    EXPECT_EQ(file_line(file, 5), "13\r");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), c.program->settings_lines);
    EXPECT_EQ(script_keys_left(), 0);
}

TEST_P(Lifecycle, MatchesRunInsideTheMenuLoopAndTheFileComesBackUnchanged) {
    const ProgramCase& c = GetParam();
    std::string file = plain_file(c);
    write_file(c.file, file);
    script_key(key_enter);      // start
    script_key_at(0, 'd');      // duel's worm 1 goes right; nothing in solo
    arrow(0, key_f10);          // read in the first frame
    arrow(5, key_down);         // back in the menu
    script_key_at(5, key_enter);  // quit
    EXPECT_EQ(run_program(*c.program), 0);
    EXPECT_EQ(frame_clock.frame_count, 1);
    EXPECT_NEAR(static_cast<double>(frame_clock.frame_period), 0.1, 1e-12);
    EXPECT_EQ(script_keys_left(), 0);
    EXPECT_EQ(read_file(c.file), file);
}

// A speed of 0 or less, from the file or typed at the prompt, is the slowest
// pace: the match runs at one frame a second and the file holds 1.
class SlowestSpeed : public ProgramFolder,
                     public ::testing::WithParamInterface<std::tuple<ProgramCase, bool, const char*>> {};

TEST_P(SlowestSpeed, ASpeedOfZeroOrLessPlaysAndIsWrittenAsOne) {
    const ProgramCase& c = std::get<0>(GetParam());
    bool typed = std::get<1>(GetParam());
    const char* speed = std::get<2>(GetParam());
    const int speed_item = 10;
    write_file(c.file, plain_file(c, typed ? "10" : speed));
    if (typed) {
        for (int i = 0; i < speed_item; ++i) arrow(0, key_down);
        script_key(key_enter);
        script_text((std::string(speed) + "\r").c_str());
        for (int i = 0; i < speed_item; ++i) arrow(0, key_up);
    }
    script_key(key_enter);        // start
    arrow(0, key_f10);            // read in the first frame, due a second in
    arrow(5, key_down);           // back in the menu
    script_key_at(5, key_enter);  // quit
    EXPECT_EQ(run_program(*c.program), 0);
    EXPECT_EQ(frame_clock.frame_count, 1);
    EXPECT_NEAR(static_cast<double>(frame_clock.frame_period), 1.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(frame_clock.last_reading - frame_clock.start_time), 1.0, 1e-9);
    EXPECT_EQ(script_keys_left(), 0);
    EXPECT_EQ(file_line(read_file(c.file), 7), "1\r");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SlowestSpeed,
                         ::testing::Combine(::testing::ValuesIn(program_cases), ::testing::Bool(),
                                            ::testing::Values("0", "-5")),
                         [](const ::testing::TestParamInfo<SlowestSpeed::ParamType>& info) {
                             std::string speed = std::get<2>(info.param);
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Typed" : "InTheFile") +
                                    (speed[0] == '-' ? "Minus" + speed.substr(1) : speed);
                         });

INSTANTIATE_TEST_SUITE_P(BothPrograms, Lifecycle, ::testing::ValuesIn(program_cases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

}  // namespace
