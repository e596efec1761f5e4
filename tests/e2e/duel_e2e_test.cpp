// duel end to end in a tmux pane of 80 x 50: the menu without the tree depth,
// a match with worm 1 on the letters and worm 2 on the arrows, duel's help,
// and gamma.pal written back on quit.
#include <functional>
#include "tests/e2e/program_pane.h"

// Colours 0 4 2 15 14 9, speed 10, no hard signs, no active ball, walls of 10,
// no balls, no nevtupik, no limits.
static const char* const test_settings =
    "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n0\r\n0\r\n0\r\n0\r\n";

constexpr int red = 1, green = 2;  // worm 1's colour 4 and worm 2's colour 2 on the terminal

struct Heads {
    int column_1 = -1, row_1 = -1, column_2 = -1, row_2 = -1;
};

class Duel : public ProgramPane {
protected:
    Duel() : ProgramPane(DUEL_PROGRAM, "gamma.pal") {}

    void start_in_menu() { ProgramPane::start_in_menu(test_settings); }
    // Polls the coloured screen until both heads are found and ok accepts them.
    bool wait_for_heads(Heads& heads, const std::function<bool(const Heads&)>& ok) {
        bool found = tmux_wait_until_styled(
            tmux,
            [&](const TmuxScreen& cells) {
                return find_face(cells, red, heads.column_1, heads.row_1) &&
                       find_face(cells, green, heads.column_2, heads.row_2) && ok(heads);
            },
            wait_seconds);
        if (!found) screen = tmux_capture(tmux);
        return found;
    }
};

TEST_F(Duel, MenuHasNoTreeDepthAndWrapsOverSixteenItems) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(19, 3, "frag limit        0"));
    EXPECT_EQ(at(4, 0, 22), " ☻ Start!!!!         ☻");
    EXPECT_EQ(at(18, 0, 23), "   time limit (min)  0 ");
    for (int row = 20; row < 25; ++row) EXPECT_EQ(at(row, 0, 40), std::string(40, ' ')) << "row " << row;
    keys({"Up"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(19, 1, "☻ frag limit"));
    EXPECT_EQ(at(4, 0, 2), "  ");
    keys({"Down"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    EXPECT_EQ(read_settings(), test_settings) << "fourteen lines, as they were";
}

TEST_F(Duel, LettersSteerWorm1AndArrowsWorm2) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu());
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 56, "http://zoltrane.invalid/"));

    // Both worms run up their columns until told otherwise.
    Heads heads;
    ASSERT_TRUE(wait_for_heads(heads, [](const Heads&) { return true; })) << screen;
    EXPECT_EQ(heads.column_1, 59);
    EXPECT_EQ(heads.column_2, 19);
    keys({"a"});
    ASSERT_TRUE(wait_for_heads(heads, [](const Heads& h) { return h.column_1 <= 56; })) << screen;
    EXPECT_EQ(heads.column_2, 19) << "a letter never turns worm 2";
    keys({"Left"});
    ASSERT_TRUE(wait_for_heads(heads, [](const Heads& h) { return h.column_2 <= 16; })) << screen;
    int row_1 = heads.row_1;
    EXPECT_LT(heads.column_1, 56) << "worm 1 went on to the left";
    keys({"S"});  // capitals too
    ASSERT_TRUE(wait_for_heads(heads, [&](const Heads& h) { return h.row_1 >= row_1 + 3; })) << screen;

    keys({"F1"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(35, 0, "техническая поддержка: http://zoltrane.invalid/"));
    EXPECT_EQ(at(7, 0, 28), "1st worm (red) - a, s, d, w ");
    EXPECT_EQ(at(12, 0, 59), "your goal is to transfer \"ball\" (white) through imaginated ");
    EXPECT_EQ(at(23, 0, 19), "а теперь порусски. ");
    EXPECT_EQ(at(25, 0, 28), "2й змий (зелёный) - стрелки ");
    keys({"x"});

    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    EXPECT_EQ(read_settings(), test_settings);
}
