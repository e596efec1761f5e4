// How to play and the menu's keys of our own: the page from F1 in each
// program's words and the field's colours, the first start's hint and its mark,
// and q and F10 leaving the menu.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include "duel/duel.h"
#include "solo/solo.h"
#include "tests/frontend/support.h"

namespace {

Settings coloured() {
    Settings s{};
    s.background_color = 1 << 12;  // blue
    s.worm1_color = 4 << 8;        // red
    s.worm2_color = 2 << 8;        // green
    s.ball_color = 15 << 8;
    s.hard_sign_color = 14 << 8;
    s.wall_color = 9 << 8;
    s.speed = 10;
    return s;
}

// Its rows in each program's words, its pictures as the field draws them: on
// the field's background, each body in its colour, the status line as a match
// has it; and every row within 80 columns, also with the longest colour names.
TEST(HowToPlay, APageOfEachProgramsWordsInTheFieldsColours) {
    struct Case {
        const Program* program;
        const char* title;
        const char* who;  // row 2
    } cases[] = {
        {&solo_program, "How to play solo", "You: ☻═══ green, on the arrow keys."},
        {&duel_program, "How to play duel", "Worm 1: ═══☻ red, on the keys a, s, d, w"},
    };
    for (const Case& c : cases) {
        reset_front_end(*c.program);
        settings = coloured();
        set_mode(mode_guide);
        EXPECT_LE(draw_guide(), guide_columns) << c.title;
        EXPECT_TEXT_AT(0, 0, c.title);
        EXPECT_TEXT_AT(0, 63, "any key goes back");
        EXPECT_TEXT_AT(2, 0, c.who);
        EXPECT_TEXT_AT(5, 4, "═══☻→│      crossing to the right scores for red ══☻");
        EXPECT_EQ(page_attribute(4, 5), 0x1F) << "a ball, white on the field";
        EXPECT_EQ(page_attribute(9, 5), 0x18) << "the goal line, dark grey";
        EXPECT_EQ(page_attribute(16, 5), 0x07) << "words, light grey on black";
        EXPECT_TEXT_AT(9, 0, "ъ is a hard sign");
        EXPECT_EQ(page_attribute(0, 9), 0x1E);
        EXPECT_TEXT_AT(11, 0, "ъ 10  ☻ 3         0:38    ══☻       15 :: 0         ☻══ http://zoltrane.invalid/");
        EXPECT_EQ(page_attribute(26, 11), 0x04);
        EXPECT_EQ(page_attribute(52, 11), 0x02);
        EXPECT_EQ(page_attribute(0, 11), 0x07);
        settings.worm1_color = settings.worm2_color = settings.ball_color = 13 << 8;  // "light magenta"
        set_mode(mode_guide);
        EXPECT_LE(draw_guide(), guide_columns) << c.title << " with the longest names";
    }
    EXPECT_TEXT_AT(17, 0, "Keys: a, s, d, w and the arrows steer, space or p pauses");
}

// Any key goes back to the menu as it was; F1, ";" and "D" are told apart from
// plain codes, so the original's menu keys do what they did.
TEST(MenuKeys, QF10AndEscapeThenZeroQuitAsQuitDoesAndF1ShowsHowToPlay) {
    struct Case {
        std::initializer_list<int> keys;
        bool quits;
    } cases[] = {
        {{'q'}, true},
        {{'Q'}, true},
        {{key_extended, key_f10}, true},  // Escape then 0 is F10
        {{key_extended, key_f1, key_extended, key_down}, false},  // the Down only goes back
        {{'D'}, false},
        {{';'}, false},
    };
    for (const Case& c : cases) {
        reset_front_end(solo_program);
        menu_cursor = 3;
        script_keys(c.keys);
        settings_menu();
        EXPECT_EQ(end_flag, c.quits) << "first code " << *c.keys.begin();
        EXPECT_EQ(menu_cursor, 3);
        EXPECT_EQ(current_mode(), mode_menu);
        EXPECT_EQ(script_keys_left(), 0);
    }
}

// The mark of a first start lies beside the player's settings file, in a file
// of its own: made with the settings file, kept across runs, gone once How to
// play is opened.
class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zt-first-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(mkdir((folder + "/zoltrane").c_str(), 0700), 0);
        const char* was = std::getenv("XDG_CONFIG_HOME");
        had_config = was != nullptr;
        if (was) config_before = was;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        reset_front_end(solo_program);
    }
    void TearDown() override {
        if (had_config) setenv("XDG_CONFIG_HOME", config_before.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        unlink((folder + "/zoltrane/solo.first-start").c_str());
        EXPECT_EQ(rmdir((folder + "/zoltrane").c_str()), 0) << "nothing else left behind";
        rmdir(folder.c_str());
    }
    std::string folder, config_before;
    bool had_config = false;
};

TEST_F(FirstStart, TheMarkIsMadeWithTheSettingsFileAndKeptUntilHowToPlay) {
    char mark[settings_path_capacity];
    EXPECT_FALSE(first_start_pending("solo", false, mark)) << "a player from before";
    EXPECT_EQ(std::string(mark), folder + "/zoltrane/solo.first-start");
    EXPECT_TRUE(first_start_pending("solo", true, mark));
    EXPECT_TRUE(first_start_pending("solo", false, mark)) << "the next run";
    first_start_over(mark);
    EXPECT_FALSE(first_start_pending("solo", false, mark));
}

TEST_F(FirstStart, TheMenuSaysF1ExplainsTheGameUntilHowToPlayIsOpened) {
    first_start_hint = first_start_pending("solo", true, first_start_mark);
    ASSERT_TRUE(first_start_hint);
    script_key('x');
    settings_menu();
    EXPECT_TEXT_AT(22, 0, "   New here? F1 explains the game. ");
    EXPECT_EQ(page_attribute(3, 22), 14);
    EXPECT_EQ(page_attribute(1, 4), 7) << "the cursor as before";
    script_keys({key_extended, key_f1, 'x', 'x'});
    settings_menu();
    settings_menu();
    EXPECT_FALSE(first_start_hint);
    EXPECT_EQ(page_text(22), std::string(40, ' '));
    EXPECT_FALSE(first_start_pending("solo", false, first_start_mark)) << "the mark is gone";
}

}  // namespace
