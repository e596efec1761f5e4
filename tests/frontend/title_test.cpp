// The window title the front end gives the console: the menu, a match with its
// clock and score, and a search that has taken more than half a second.
#include <gtest/gtest.h>
#include "duel/duel.h"
#include "opponent/opponent.h"
#include "solo/solo.h"
#include "tests/frontend/support.h"

TEST(Title, AMatchShowsItsClockAndScore) {
    start_front_end_match(solo_program);
    frame_clock.start_time = 100;
    frame_clock.last_reading = 183.5L;
    score_1 = 3;
    score_2 = 5;
    show_match_title();
    EXPECT_EQ(script_title(), "solo: match 1:23, 3 :: 5");
    start_front_end_match(duel_program);
    frame_clock.last_reading = 61 * 60 + 7;  // an hour and more stays in minutes
    score_1 = score_2 = 0;
    show_match_title();
    EXPECT_EQ(script_title(), "duel: match 61:07, 0 :: 0");
}

TEST(Title, TheMenuSaysSo) {
    reset_front_end(duel_program);
    script_key(key_escape);  // one pass of the menu
    settings_menu();
    EXPECT_EQ(script_title(), "duel: menu");
}

// The scripted clock stands for the title's clock: a search is known as the
// same one while its frame stays, and says it thinks after half a second.
TEST(Title, ASearchSaysItThinksAfterHalfASecond) {
    start_front_end_match(solo_program);
    settings.tree_depth = 12;
    show_title("solo: match 0:00, 0 :: 0");
    script_set_clock(10);
    EXPECT_FALSE(listen_during_search());
    script_set_clock(10.4L);
    EXPECT_FALSE(listen_during_search());
    EXPECT_EQ(script_title(), "solo: match 0:00, 0 :: 0");
    script_set_clock(10.5L);
    EXPECT_FALSE(listen_during_search());
    EXPECT_EQ(script_title(), "solo: computer thinking (depth 12)");

    show_title("solo: match 0:00, 0 :: 0");
    frame_clock.frame_count = 1;  // the next frame's search starts afresh
    script_set_clock(11);
    EXPECT_FALSE(listen_during_search());
    EXPECT_EQ(script_title(), "solo: match 0:00, 0 :: 0");
    settings.tree_depth = 99;  // beyond what the search is given
    script_set_clock(12);
    EXPECT_FALSE(listen_during_search());
    EXPECT_EQ(script_title(), "solo: computer thinking (depth 20)");
}

// The strong computer ignores the tree depth: the title names the deepest
// iteration its search has finished so far.
TEST(Title, TheStrongComputerSaysTheDepthItHasReached) {
    start_front_end_match(solo_program);
    solo_program.start_up();
    settings.tree_depth = 4;
    opponent_kind = opponent_strong;
    strong_report.depth = 11;
    frame_clock.frame_count = 7;
    script_set_clock(20);
    EXPECT_FALSE(listen_during_search());
    script_set_clock(20.6L);
    EXPECT_FALSE(listen_during_search());
    EXPECT_EQ(script_title(), "solo: computer thinking (depth 11)");
    opponent_kind = opponent_classic;
    frame_clock.frame_count = 8;
    script_set_clock(21);
    EXPECT_FALSE(listen_during_search());
    script_set_clock(21.6L);
    EXPECT_FALSE(listen_during_search());
    EXPECT_EQ(script_title(), "solo: computer thinking (depth 4)");
    search_listener = nullptr;
    search_given_up = nullptr;
}
