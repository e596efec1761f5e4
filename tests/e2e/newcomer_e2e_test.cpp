// What a new player meets, end to end in tmux: How to play from the menu's F1
// at 80 x 24, the first start's hint, game over saying who won in the title and
// below the match, the usual keys (q, F10, Escape then 0, p), keys behind the
// size notices, a match centred in a larger terminal, and keys that come slowly.
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "tests/e2e/program_pane.h"

namespace {

// Colours 0 4 2 15 14 9, speed 10, no hard signs, no active ball, walls of 10,
// no balls, no nevtupik, no limits (solo: tree depth 0).
const char solo_settings[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
const char duel_settings[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n0\r\n0\r\n0\r\n0\r\n";

struct Game {
    const char* name;
    const char* program;
    const char* settings_file;
    const char* settings;
};
const Game solo = {"solo", SOLO_PROGRAM, "gamma.zt1", solo_settings};
const Game duel = {"duel", DUEL_PROGRAM, "gamma.pal", duel_settings};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A row of a capture without its blanks on either side.
std::string trimmed(const std::string& captured, int row) {
    std::vector<std::string> rows = tmux_rows(captured);
    if (row < 0 || row >= int(rows.size())) return "";
    const std::string& text = rows[row];
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

class Newcomer : public ProgramPane {
protected:
    explicit Newcomer(const Game& game = solo) : ProgramPane(game.program, game.settings_file), game(game) {}
    const Game& game;

    // The program in a pane of the given size, the command line's options and
    // the environment's changes given.
    void start_sized(int columns, int rows, const std::string& options = "", const char* settings = nullptr,
                     const std::string& environment = "-u HOME -u XDG_CONFIG_HOME") {
        if (settings || environment.find("HOME=") == std::string::npos) write_settings(settings ? settings : game.settings);
        std::string command = "env " + environment + " " + program + options + "; echo $? > exit_status";
        ASSERT_TRUE(tmux_start(tmux, command, columns, rows, folder));
    }
    void start_in_menu_sized(int columns, int rows, const char* settings = nullptr) {
        ASSERT_NO_FATAL_FAILURE(start_sized(columns, rows, "", settings));
        ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    }
    std::string title() const { return tmux_format(tmux, "#{pane_title}"); }
    void wait_for_title(const std::string& text, bool whole = true) {
        ASSERT_TRUE(tmux_wait_until(
            tmux, [&](const std::string&) { return whole ? title() == text : title().rfind(text, 0) == 0; },
            wait_seconds))
            << "the title says \"" << title() << "\", not \"" << text << "\"";
    }
    bool alive() const { return tmux_format(tmux, "#{pane_dead}") == "0"; }
    void wait_exit_status(int expected) {
        int status = -1;
        ASSERT_TRUE(wait_exit(status)) << tmux_capture(tmux);
        EXPECT_EQ(status, expected);
    }
    // The match clock on the status line at row, column.
    std::string clock_at(int row, int column) { return tmux_text(tmux_capture(tmux), row, column + 16, 6); }
};

class NewcomerBoth : public Newcomer, public ::testing::WithParamInterface<const Game*> {
protected:
    NewcomerBoth() : Newcomer(*GetParam()) {}
};

std::string game_name(const ::testing::TestParamInfo<const Game*>& info) { return info.param->name; }

// ---- How to play and the first start ----------------------------------------

// The page fits a terminal of 80 x 24, Escape then 1 shows it as F1 does, and
// any key goes back to the menu as it was.
TEST_P(NewcomerBoth, HowToPlayFromTheMenusF1At80By24) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 24));
    keys({"Down"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(5, 1, "☻ Quit!!!!!"));
    for (const std::vector<std::string>& f1 : {std::vector<std::string>{"F1"}, {"Escape", "1"}}) {
        keys(f1);
        ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 0, std::string("How to play ") + game.name));
        ASSERT_NO_FATAL_FAILURE(wait_for_title(std::string(game.name) + ": how to play"));
        EXPECT_EQ(at(0, 63, 17), "any key goes back");
        EXPECT_EQ(at(11, 0, 80), "ъ 10  ☻ 3         0:38    ══☻       15 :: 0         ☻══ http://zoltrane.invalid/");
        EXPECT_NE(screen.find("crossing to the right scores for red ══☻"), std::string::npos) << screen;
        EXPECT_NE(screen.find("nevtupik: "), std::string::npos) << screen;
        EXPECT_EQ(tmux_rows(screen).size(), 24u);
        keys({"x"});
        ASSERT_NO_FATAL_FAILURE(wait_for_at(5, 1, "☻ Quit!!!!!"));
        ASSERT_NO_FATAL_FAILURE(wait_for_title(std::string(game.name) + ": menu"));
    }
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_exit_status(0));
}

// A player's first start makes the settings file and the mark beside it: the
// menu says that F1 explains the game, run after run, until How to play has
// been opened once. The settings file is the default's, byte for byte.
TEST_F(Newcomer, TheFirstStartsHintStaysUntilHowToPlayIsOpened) {
    const std::string home = path("home"), own = home + "/.config/zoltrane";
    const std::string hint = "New here? F1 explains the game.";
    auto start_at_home = [&] {
        ASSERT_NO_FATAL_FAILURE(start_sized(80, 24, "", nullptr, "-u XDG_CONFIG_HOME HOME=" + home));
        ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    };
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_NO_FATAL_FAILURE(start_at_home());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(22, 3, hint));
    struct stat st;
    EXPECT_EQ(stat((own + "/solo.first-start").c_str(), &st), 0);
    keys({"q"});
    ASSERT_NO_FATAL_FAILURE(wait_exit_status(0));
    std::remove(path("exit_status").c_str());

    ASSERT_NO_FATAL_FAILURE(start_at_home());  // the next run: still a newcomer
    ASSERT_NO_FATAL_FAILURE(wait_for_at(22, 3, hint));
    keys({"F1"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 0, "How to play solo"));
    keys({"Space"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    EXPECT_EQ(at(22, 0, 40), std::string(40, ' '));
    keys({"q"});
    ASSERT_NO_FATAL_FAILURE(wait_exit_status(0));
    std::remove(path("exit_status").c_str());

    ASSERT_NO_FATAL_FAILURE(start_at_home());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    EXPECT_EQ(at(22, 0, 40), std::string(40, ' ')) << "no hint once How to play was opened";
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_exit_status(0));
    EXPECT_EQ(stat((own + "/solo.first-start").c_str(), &st), -1);
    EXPECT_EQ(read_text(own + "/gamma.zt1"), read_text(ZT_DATA_DIR "/gamma.zt1"));
    std::remove((own + "/gamma.zt1").c_str());
    EXPECT_EQ(rmdir(own.c_str()), 0) << "nothing else in the player's folder";
    rmdir((home + "/.config").c_str());
    rmdir(home.c_str());
}

// ---- The usual keys -----------------------------------------------------------

// q, F10 and Escape then 0 leave the menu as "Quit!!!!!" does: the file is
// written back in its normal form.
TEST_P(NewcomerBoth, QF10AndEscapeThen0QuitTheMenu) {
    std::string hand_made = std::string("+0\r\n") + (game.settings + 3);
    for (const std::vector<std::string>& quit : {std::vector<std::string>{"q"}, {"F10"}, {"Escape", "0"}}) {
        ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 24, hand_made.c_str()));
        keys(quit);
        ASSERT_NO_FATAL_FAILURE(wait_exit_status(0));
        EXPECT_EQ(read_settings(), game.settings) << quit[0];
        std::remove(path("exit_status").c_str());
    }
}

// p pauses as space does in both programs, and says so below the match; q ends
// solo's match as F10 does, while in duel it stays a plain key.
TEST_P(NewcomerBoth, PPausesAndQEndsOnlySolosMatch) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 51));
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));
    keys({"p"});
    ASSERT_NO_FATAL_FAILURE(wait_for_title(std::string(game.name) + ": paused"));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(50, 37, "paused"));
    std::string clock = clock_at(0, 0);
    EXPECT_TRUE(tmux_holds(tmux, [&](const std::string& s) { return tmux_text(s, 0, 16, 6) == clock; }, 1.2, &screen))
        << "the clock went on in the pause:\n" << screen;
    keys({"x"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(50, 0, std::string(80, ' ')));
    ASSERT_TRUE(tmux_wait_until(tmux, [&](const std::string& s) { return tmux_text(s, 0, 16, 6) != clock; },
                                wait_seconds, &screen)) << screen;
    keys({"q"});
    if (&game == &solo) {
        ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    } else {
        std::string later = clock_at(0, 0);
        ASSERT_TRUE(tmux_wait_until(tmux, [&](const std::string& s) { return tmux_text(s, 0, 16, 6) != later; },
                                    wait_seconds, &screen)) << "the match should go on after q:\n" << screen;
        keys({"F10"});
        ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    }
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// ---- Game over ----------------------------------------------------------------

// Whoever won by the scores the status line shows, winner first, in the title
// and in the row below the match, which goes once Enter is given.
void expect_game_over_words(const Game& game, const std::string& screen, const std::string& title,
                            int below_row) {
    std::string status = tmux_text(screen, 0, 0, 80);
    long first = std::atol(tmux_text(screen, 0, 29, 9).c_str()), second = std::atol(tmux_text(screen, 0, 42, 10).c_str());
    bool solo_game = &game == &solo;
    std::string words = first == second ? "a draw " + std::to_string(first) + " :: " + std::to_string(second)
                        : first > second ? std::string(solo_game ? "the computer" : "red") + " won " +
                                               std::to_string(first) + " :: " + std::to_string(second)
                                         : std::string(solo_game ? "you" : "green") + " won " +
                                               std::to_string(second) + " :: " + std::to_string(first);
    words = "game over, " + words + ", Enter";
    EXPECT_EQ(title, std::string(game.name) + ": " + words) << status;
    EXPECT_EQ(trimmed(screen, below_row), words) << screen;
}

// Balls aplenty and fast, so that a goal comes soon; a frag limit of 1 ends
// the match at the first, the time limit of a minute after the minute.
std::string scoring_settings(const Game& game, bool frag) {
    std::string text = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n100\r\n20\r\n1\r\n0\r\n32\r\n0\r\n";
    text += frag ? "0\r\n1\r\n" : "1\r\n0\r\n";
    if (&game == &solo) text += "0\r\n";
    return text;
}

class GameOver : public Newcomer, public ::testing::WithParamInterface<std::tuple<const Game*, bool>> {
protected:
    GameOver() : Newcomer(*std::get<0>(GetParam())) {}
};

// In the full view from 80 x 51 and the compact one from 80 x 27: the row below.
TEST_P(GameOver, SaysWhoWonInTheTitleAndBelowTheMatch) {
    bool frag = std::get<1>(GetParam());
    bool full = &game == &solo ? frag : !frag;
    int rows = full ? 51 : 27, below = full ? 50 : 26;
    std::string settings = scoring_settings(game, frag);
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, rows, settings.c_str()));
    keys({"Enter"});
    ASSERT_TRUE(tmux_wait_for_text(tmux, "game over!!!!", frag ? 30 : 75, &screen)) << screen;
    ASSERT_NO_FATAL_FAILURE(wait_for_title(std::string(game.name) + ": game over, ", false));
    screen = tmux_capture(tmux);
    expect_game_over_words(game, screen, title(), below);
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// ---- The size notices -----------------------------------------------------------

// Behind the menu's notice nothing acts on the menu: Down and Enter would have
// quit; the notice names the keys that work there, and the title says why.
TEST_P(NewcomerBoth, BehindTheNoticesOnlyTheirKeysAct) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 24));
    ASSERT_TRUE(tmux_resize(tmux, 30, 20));
    ASSERT_NO_FATAL_FAILURE(wait_for("q or F10 quits."));
    ASSERT_NO_FATAL_FAILURE(wait_for_title(std::string(game.name) + ": too small"));
    keys({"Down", "Enter"});
    EXPECT_TRUE(tmux_holds(tmux, [&](const std::string&) { return alive(); }, 0.5)) << "quit behind the notice";
    ASSERT_TRUE(tmux_resize(tmux, 80, 24));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    EXPECT_EQ(at(5, 1, 1), " ") << "the Down was not taken";
    ASSERT_NO_FATAL_FAILURE(wait_for_title(std::string(game.name) + ": menu"));

    // Behind the match's: no pause and no turn; F10 goes back to the menu.
    ASSERT_TRUE(tmux_resize(tmux, 80, 50));
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_TRUE(tmux_resize(tmux, 60, 20));
    ASSERT_NO_FATAL_FAILURE(wait_for("F10 or q goes back to the menu."));
    keys({"Space", "p"});
    EXPECT_TRUE(tmux_holds(tmux, [](const std::string& s) { return s.find("F10 or q goes") != std::string::npos; }, 0.5,
                           &screen)) << screen;
    ASSERT_TRUE(tmux_resize(tmux, 80, 50));
    std::string clock = clock_at(0, 0);
    ASSERT_TRUE(tmux_wait_until(tmux, [&](const std::string& s) { return tmux_text(s, 0, 16, 6) != clock; },
                                wait_seconds, &screen)) << "the match was paused behind the notice:\n" << screen;
    ASSERT_TRUE(tmux_resize(tmux, 60, 20));
    ASSERT_NO_FATAL_FAILURE(wait_for("F10 or q goes back to the menu."));
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for("q or F10 quits."));  // the menu's notice, at 60 x 20
    keys({"q"});
    ASSERT_NO_FATAL_FAILURE(wait_exit_status(0));
    EXPECT_EQ(read_settings(), game.settings);
}

// A question of the menu hidden by the notice is left, then the program quits;
// what was typed at it stays out of the settings.
TEST_F(Newcomer, QBehindTheNoticeLeavesAQuestionAndQuits) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 24));
    for (int i = 0; i < 9; ++i) keys({"Down"});  // ъ amount
    ASSERT_NO_FATAL_FAILURE(wait_for_at(13, 1, "☻ ъ amount"));
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(23, 0, "enter ъ number [0..4000] "));
    ASSERT_TRUE(tmux_resize(tmux, 30, 20));
    ASSERT_NO_FATAL_FAILURE(wait_for("q or F10 quits."));
    keys({"7", "q"});
    ASSERT_NO_FATAL_FAILURE(wait_exit_status(0));
    EXPECT_EQ(read_settings(), game.settings);
}

// ---- Centred ------------------------------------------------------------------

// Compact in the middle of 120 x 40, full in the middle of 200 x 60, and again
// in the middle after a resize; the menu stays at the top left.
TEST_F(Newcomer, AMatchStandsInTheMiddleOfALargerTerminal) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(120, 40));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(7, 20 + 56, "http://zoltrane.invalid/"));
    EXPECT_EQ(at(7, 20 + 26, 3), "══☻");
    EXPECT_EQ(at(6, 0, 120), std::string(120, ' '));
    EXPECT_EQ(at(7, 0, 20), std::string(20, ' '));
    ASSERT_TRUE(tmux_resize(tmux, 200, 60));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(5, 60 + 56, "http://zoltrane.invalid/"));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(5 + 1, 60 + 35, "██████████"));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(5 + 49, 60 + 35, "██████████"));
    EXPECT_EQ(at(4, 0, 200), std::string(200, ' '));
    EXPECT_EQ(at(5 + 50, 0, 200), std::string(200, ' '));
    ASSERT_TRUE(tmux_resize(tmux, 120, 40));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(7, 20 + 56, "http://zoltrane.invalid/"));
    ASSERT_TRUE(tmux_resize(tmux, 70, 40));  // the notice, in the middle too
    ASSERT_NO_FATAL_FAILURE(wait_for("this one is 70 x 40."));
    std::vector<std::string> rows = tmux_rows(screen);
    int notice_row = -1;
    for (int row = 0; row < int(rows.size()); ++row)
        if (rows[row].find("this one is 70 x 40.") != std::string::npos) notice_row = row;
    EXPECT_EQ(notice_row, (40 - 3) / 2 + 1) << screen;
    EXPECT_EQ(rows[notice_row].find("this one"), size_t((70 - 47) / 2)) << screen;
    keys({"F10"});
    ASSERT_TRUE(tmux_resize(tmux, 80, 24));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

// ---- Keys that come slowly ------------------------------------------------------

// An arrow's bytes split by 300 ms, as over a slow link, are still Down.
TEST_F(Newcomer, ASequenceSplitBy300MsIsStillAKey) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 24));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    keys({"Escape"});
    nap(0.3);
    ASSERT_TRUE(tmux_type(tmux, "[B"));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(5, 1, "☻ Quit!!!!!"));
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_exit_status(0));
}

// At one frame a second Escape then 0 half a second later is F10, wherever the
// frames fall: a key's time is when it came.
TEST_F(Newcomer, EscapeThen0EndsAMatchAtOneFrameASecond) {
    std::string slow = solo_settings;
    slow.replace(slow.find("\r\n10\r\n"), 6, "\r\n1\r\n");
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50, slow.c_str()));
    for (int tries = 0; tries < 3; ++tries) {
        ASSERT_NO_FATAL_FAILURE(start_match());
        ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));
        nap(0.25 * tries);  // the pair at another place among the frames each time
        keys({"Escape"});
        nap(0.5);
        keys({"0"});
        ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    }
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

INSTANTIATE_TEST_SUITE_P(SoloAndDuel, NewcomerBoth, ::testing::Values(&solo, &duel), game_name);
INSTANTIATE_TEST_SUITE_P(SoloAndDuel, GameOver, ::testing::Combine(::testing::Values(&solo, &duel), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<GameOver::ParamType>& info) {
                             return std::string(std::get<0>(info.param)->name) +
                                    (std::get<1>(info.param) ? "FragLimit" : "TimeLimit");
                         });

}  // namespace
