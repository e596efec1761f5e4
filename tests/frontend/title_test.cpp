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

// Pause and help say what they are while they wait, in the title and in the
// row below the match, and the match's title comes back after them.
TEST(Title, PauseAndHelpSayWhatTheyAreBesideThePage) {
    struct Case {
        const Program* program;
        std::initializer_list<int> keys;  // in the first frame, the last one ending the wait
        const char* seen;
    } cases[] = {
        {&solo_program, {' ', 'x'}, "solo: paused | paused"},
        {&duel_program, {'p', 'x'}, "duel: paused | paused"},
        {&solo_program, {key_extended, key_f1, 'x'},
         "solo: help | help: space or p pauses, F10 or q ends the match; any key goes on"},
        {&duel_program, {key_extended, key_f1, 'x'}, "duel: help | help: space or p pauses, F10 ends the match; any key goes on"},
    };
    for (const Case& c : cases) {
        start_front_end_match(*c.program);
        score_1 = 4;
        script_keys(c.keys);
        keyboard_controller();
        ASSERT_FALSE(script_seen_by_reads().empty());
        EXPECT_EQ(script_seen_by_reads().back(), c.seen);
        EXPECT_EQ(script_title(), std::string(c.program->name) + ": match 0:00, 4 :: 0");
        EXPECT_EQ(script_below(), "");
    }
}

// At game over the title and the row below say who won, by the score the
// status line shows, winner first, and that Enter goes on; the row below is
// cleared once Enter is given.
TEST(Title, GameOverSaysWhoWonAndThatEnterGoesOn) {
    struct Case {
        const Program* program;
        int32_t score_1, score_2;
        uint16_t worm2_color;
        const char* words;
    } cases[] = {
        {&solo_program, 12, 50, 2 << 8, "game over, you won 50 :: 12, Enter"},
        {&solo_program, 51, 48, 2 << 8, "game over, the computer won 51 :: 48, Enter"},
        {&solo_program, 7, 7, 2 << 8, "game over, a draw 7 :: 7, Enter"},
        {&duel_program, 50, 0, 2 << 8, "game over, red won 50 :: 0, Enter"},
        {&duel_program, 3, 9, 10 << 8, "game over, light green won 9 :: 3, Enter"},
        {&duel_program, 3, 9, 4 << 8, "game over, worm 2 won 9 :: 3, Enter"},  // one colour for both
    };
    for (const Case& c : cases) {
        start_front_end_match(*c.program);
        announce_game_over = say_game_over;
        settings.worm1_color = 4 << 8;
        settings.worm2_color = c.worm2_color;
        score_1 = c.score_1;
        score_2 = c.score_2;
        script_text("ok\r");
        show_game_over();
        std::string shown = std::string(c.program->name) + ": " + c.words;
        ASSERT_EQ(script_seen_by_reads().size(), 3u);
        for (const std::string& seen : script_seen_by_reads()) EXPECT_EQ(seen, shown + " | " + c.words);
        EXPECT_EQ(script_title(), shown);
        EXPECT_EQ(script_below(), "");
    }
}

// solo's frame opens with the computer's search: the title already says the
// scores the last frame left on the page.
TEST(Title, TheComputersFrameOpensWithTheScoresOnThePage) {
    start_front_end_match(solo_program);
    settings.tree_depth = 1;
    worm_1.segments[0] = {59, 25};
    worm_1.length = 0;
    score_1 = 6;
    score_2 = 2;
    solo_program.controller_1();
    EXPECT_EQ(script_title(), "solo: match 0:00, 6 :: 2");
}
