// duel's menu: sixteen items without the tree depth, the cursor wrapping over
// them, and a match started with duel's two controllers.
#include <gtest/gtest.h>
#include "duel/duel.h"
#include "tests/frontend/support.h"

namespace {

class DuelMenu : public ::testing::Test {
protected:
    void SetUp() override {
        reserve_match_storage();
        reset_front_end(duel_program);
        settings.speed = 4;
        settings.wall_length = 10;
        settings.tree_depth = 3;  // never shown, never asked for
    }
};

TEST_F(DuelMenu, SixteenItemsAndNoTreeDepth) {
    menu_cursor = 15;
    script_key('x');
    settings_menu();
    EXPECT_TEXT_AT(4, 0, "   Start!!!!         \x02 ");
    EXPECT_TEXT_AT(18, 0, "   time limit (min)  0 ");
    EXPECT_TEXT_AT(19, 0, " \x02 frag limit        0 ");
    for (int row : {20, 21, 22, 23, 24}) EXPECT_EQ(page_text(row), std::string(40, ' ')) << "row " << row;
}

TEST_F(DuelMenu, CursorWrapsOverSixteenItems) {
    struct Case { int from; std::initializer_list<int> keys; int to; } cases[] = {
        {0, {key_extended, key_up}, 15},
        {15, {key_extended, key_down}, 0},
        {14, {key_extended, key_down}, 15},
        {1, {key_extended, key_up}, 0},
        {0, {'H'}, 15},   // plain and extended alike in the menu
        {15, {'P'}, 0},
    };
    for (const Case& c : cases) {
        menu_cursor = static_cast<int16_t>(c.from);
        script_keys(c.keys);
        settings_menu();
        EXPECT_EQ(menu_cursor, c.to) << "from " << c.from;
    }
}

TEST_F(DuelMenu, FragLimitStillTakesANumber) {
    menu_cursor = 15;
    script_key(key_enter);
    script_text("250\r");
    settings_menu();
    EXPECT_EQ(settings.frag_limit, 250);
    EXPECT_TEXT_AT(23, 0, "enter frag limit (0=no limit) 250");
    EXPECT_EQ(settings.tree_depth, 3);
}

TEST_F(DuelMenu, StartRunsAMatchWithBothPlayersOnTheKeyboard) {
    script_set_clock(100);
    script_key(key_enter);
    script_key_at(100.1L, 'a');          // worm 1 left
    script_key_at(100.1L, key_extended); // worm 2 right
    script_key_at(100.1L, key_right);
    script_key_at(100.1L, key_extended); // F10 in the same, first frame
    script_key_at(100.1L, key_f10);
    script_key_at(100.1L, 'w');          // read after F10: kept for the next match
    settings_menu();
    EXPECT_EQ(frame_clock.frame_count, 1);
    EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 100.25, 1e-9);
    EXPECT_EQ(worm_1.segments[0].column, 58);
    EXPECT_EQ(worm_1.segments[0].row, 25);
    EXPECT_EQ(worm_2.segments[0].column, 20);
    EXPECT_EQ(worm_2.segments[0].row, 25);
    EXPECT_EQ(queue_1.count, 1);
    EXPECT_EQ(queue_2.count, 0);
    EXPECT_EQ(current_mode(), mode_menu);
    EXPECT_FALSE(end_flag);
    EXPECT_EQ(menu_cursor, 0);
}

}  // namespace
