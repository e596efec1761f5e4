// solo --opponent strong and solo --level 3 end to end in a tmux pane of
// 80 x 50: a match at ten frames a second that keeps its pace while the
// computer thinks, with help, pause and F10, its title naming the level; and
// a recorded match that replays to the same screens at the same level.
#include <sys/wait.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include "tests/e2e/program_pane.h"

namespace {

// Colours 0 4 2 15 14 9, speed 10, 10 hard signs, passive balls, walls of 10,
// 3 balls, nevtupik, no limits, tree depth 4 (which the strong one ignores).
const char* const strong_settings =
    "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n10\r\n0\r\n10\r\n3\r\n1\r\n0\r\n0\r\n4\r\n";

constexpr int green = 2;

// Worm 2's head, the green face, or false.
bool worm_2_head(const TmuxSession& tmux, int& column, int& row) {
    return find_face(tmux_screen(tmux), green, column, row);
}

// The strong computer as the command line asks for it, and what the match
// title then ends with.
struct Opponent {
    const char* options;
    const char* title_end;
};
const Opponent strong_default{" --opponent strong", ", level 9"};
const Opponent level_3{" --level 3", ", level 3"};

class Strong : public ProgramPane, public ::testing::WithParamInterface<const Opponent*> {
protected:
    explicit Strong(const char* options = "")
        : ProgramPane(std::string(SOLO_PROGRAM) + GetParam()->options + options, "gamma.zt1") {}

    std::string title() const { return tmux_format(tmux, "#{pane_title}"); }
    bool wait_for_title_end(const std::string& end) {
        for (int tries = 0; tries < 150; tries++) {
            const std::string t = title();
            if (t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0) return true;
            nap(0.02);
        }
        return false;
    }

    // Worm 2, steered by nobody, goes up one row a frame unless turned aside:
    // the rows it climbed between two looks, over the wrap.
    int rows_climbed(double seconds) {
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        if (!worm_2_head(tmux, c0, r0)) return -1;
        nap(seconds);
        if (!worm_2_head(tmux, c1, r1)) return -1;
        return ((r0 - r1) % 49 + 49) % 49;
    }

};

TEST_P(Strong, PlaysAtTenFramesASecondWithHelpPauseAndF10) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu(strong_settings));
    ASSERT_NO_FATAL_FAILURE(start_match());
    EXPECT_TRUE(wait_for_title_end(GetParam()->title_end)) << title();
    EXPECT_EQ(title().rfind("solo: match ", 0), 0u) << title();
    nap(0.5);
    // Ten frames a second: some 15 rows in a second and a half, whatever worm 2
    // met on its way; a computer that made frames late would climb a few.
    int climbed = rows_climbed(1.5);
    EXPECT_GE(climbed, 10) << tmux_capture(tmux);
    EXPECT_LE(climbed, 17);

    keys({"F1"});
    ASSERT_NO_FATAL_FAILURE(wait_for("zoltrane for 1 player - ai vs you"));
    keys({"Enter"});
    nap(0.5);
    keys({"Space"});
    TmuxScreen paused = still_screen(tmux);
    nap(1.0);
    EXPECT_TRUE(same_cells(tmux_screen(tmux), paused)) << "the pause holds the field";
    keys({"Enter"});
    nap(0.5);
    EXPECT_FALSE(same_cells(tmux_screen(tmux), paused)) << "the match goes on";
    EXPECT_TRUE(wait_for_title_end(GetParam()->title_end)) << title();
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

class StrongRecorded : public Strong {
protected:
    StrongRecorded() : Strong(" --think 30 --record run.zrec") {}
    void TearDown() override {
        tmux_stop(replay);
        if (!folder.empty()) {
            std::remove(path("run.zrec").c_str());
            std::remove(path("replay_status").c_str());
        }
        Strong::TearDown();
    }
    TmuxSession replay;
};

// The recording keeps every clock reading the computer made while it thought
// and which computer it was, so the replay makes the same choices: the frames
// held by the two pauses come back cell for cell.
TEST_P(StrongRecorded, ReplaysToTheSameEnd) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu(strong_settings));
    ASSERT_NO_FATAL_FAILURE(start_match());
    nap(1.5);
    keys({"Space"});
    TmuxScreen first = still_screen(tmux);
    keys({"Space"});
    nap(2.0);
    keys({"Space"});
    TmuxScreen last = still_screen(tmux);
    ASSERT_FALSE(same_cells(first, last));
    keys({"Space"});
    nap(0.3);
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());

    ASSERT_TRUE(tmux_start(replay,
                           "env -u HOME -u XDG_CONFIG_HOME " + std::string(SOLO_PROGRAM) +
                               " --replay run.zrec; echo $? > replay_status",
                           80, 50, folder));
    for (const TmuxScreen* held : {&first, &last}) {
        bool shown = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!shown && std::chrono::steady_clock::now() < end) {
            shown = same_cells(tmux_screen(replay), *held);
            if (!shown) nap(0.01);
        }
        EXPECT_TRUE(shown) << (held == &first ? "the first pause" : "the second pause") << "\n" << tmux_capture(replay);
    }
    int status = -1;
    for (int tries = 0; tries < 500 && status < 0; ++tries) {
        std::ifstream in(path("replay_status"));
        std::string line;
        if (std::getline(in, line) && !line.empty()) status = std::atoi(line.c_str());
        else nap(0.02);
    }
    EXPECT_EQ(status, 0) << "the replay went to its end";

    // The recording says which computer played; a replay takes no other.
    std::string info = path("info.txt");
    std::string command = std::string(SOLO_PROGRAM) + " --info " + path("run.zrec") + " > " + info;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(info);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(info.c_str());
    EXPECT_NE(said.find("format 3"), std::string::npos) << said;
    EXPECT_NE(said.find(std::string("\noptions:") + GetParam()->options + " --think 30\n"), std::string::npos) << said;
    EXPECT_NE(said.find(std::string("\ncomputer: ") + (GetParam()->title_end + 2) + "\n"), std::string::npos) << said;
    command = std::string(SOLO_PROGRAM) + " --opponent classic --replay " + path("run.zrec") + " 2>/dev/null";
    int refused = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 64) << refused;
}

std::string opponent_named(const ::testing::TestParamInfo<const Opponent*>& info) {
    return info.param == &level_3 ? "Level3" : "Default";
}
INSTANTIATE_TEST_SUITE_P(Opponents, Strong, ::testing::Values(&strong_default, &level_3), opponent_named);
INSTANTIATE_TEST_SUITE_P(Opponents, StrongRecorded, ::testing::Values(&strong_default, &level_3), opponent_named);

}  // namespace
