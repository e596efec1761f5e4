// The settings menu: its picture, the keys on every kind of item, the number
// prompts and starting a match from it.
#include <gtest/gtest.h>
#include "frontend/frontend.h"
#include "tests/frontend/support.h"
#include "solo/solo.h"

namespace {

// Builds the known record that the tests start from and compare against. The background colour
// sits in bits 12 to 15 and the other colours from bit 8 up, so colour 4 for worm 1 is stored as 4
// << 8 = 1024.
Settings sample_settings() {
    // The empty braces zero whatever is not set below, so two calls give equal records for
    // same_settings.
    Settings s{};
    s.background_color = 1 << 12;
    s.worm1_color = 4 << 8;
    s.worm2_color = 2 << 8;
    s.ball_color = 15 << 8;
    s.hard_sign_color = 14 << 8;
    s.wall_color = 9 << 8;
    s.speed = 10;
    s.hard_sign_amount = 5;
    s.active_ball = true;
    s.wall_length = 20;
    s.balls_amount = 1;
    s.nevtupik = false;
    // A negative limit here and a frag limit above 65535 on the next line make the drawing test
    // cover the sign and more than 16 bits.
    s.time_limit = -3;
    s.frag_limit = 100000;
    s.tree_depth = 0;
    return s;
}

// Drives settings_menu one call at a time through scripted keys. The menu's state is global
// (settings, menu_cursor, end_flag, last_menu_key), so a test prepares it, makes a pass and then
// reads the same globals and the page.
class Menu : public ::testing::Test {
protected:
    // Loops also call this by hand to give each case a fresh start. The settings are assigned
    // last, so they hold the sample whatever the reset does to them.
    void SetUp() override {
        reserve_match_storage();
        reset_front_end(solo_program);
        settings = sample_settings();
    }
    // One pass with the cursor on `item` and the given keys to read, then any text.
    void pass_on(int item, std::initializer_list<int> codes, const char* typed = "") {
        menu_cursor = static_cast<int16_t>(item);
        // Keys are queued before the text because the Enter in codes opens the prompt that the
        // text then answers.
        script_keys(codes);
        script_text(typed);
        settings_menu();
    }
};

// Item n is drawn on row n + 4, so cursor 12 marks row 16, balls amount. The pass reads a key
// after drawing, and 'x' supplies one that changes nothing.
TEST_F(Menu, DrawsEveryItemAtItsRowAndColumn) {
    settings.background_color = 3 << 12;
    settings.ball_color = 44 << 8;  // as a file may leave it
    settings.speed = -7;
    menu_cursor = 12;
    script_key('x');
    settings_menu();

    EXPECT_TEXT_AT(1, 0, "   turbo Zoltrane v1.01\x02 ");
    EXPECT_TEXT_AT(2, 0, "   a game of worms and balls\x02 ");
    // \x02 is the character drawn for the cursor and for the samples. The FALSE literal is split
    // because a hex escape takes every hex digit after it: "\x02FALSE" would read F and A as part
    // of the number.
    struct Row { int row; const char* text; } rows[] = {
        {4, "   Start!!!!         \x02 "}, {5, "   Quit!!!!!          \x02 "},
        {6, "   background color  \x02 "}, {7, "   wall color        \x02 "},
        {8, "   ъ color           \x02 "}, {9, "   worm 1 color      \x02 "},
        {10, "   worm 2 color      \x02 "}, {11, "   ball color        \x02 "},
        {12, "   active ball      \x02TRUE "}, {13, "   ъ amount          5 "},
        {14, "   speed (fps)       -7 "}, {15, "   wall length       20 "},
        {16, " \x02 balls amount      1 "}, {17, "   nevtupik         \x02" "FALSE "},
        {18, "   time limit (min)  -3 "}, {19, "   frag limit        100000 "},
        {20, "   tree depth        0 "},
    };
    for (const Row& r : rows) EXPECT_TEXT_AT(r.row, 0, r.text);
    for (int row : {0, 3, 21, 22, 23, 24}) EXPECT_TEXT_AT(row, 0, "                                        ");

    // Samples: invisible on the actions and toggles, the colour itself elsewhere.
    struct Sample { int column, row, attribute; } samples[] = {
        {21, 4, 0}, {22, 5, 0}, {21, 6, 3}, {21, 7, 9}, {21, 8, 14}, {21, 9, 4},
        {21, 10, 2}, {21, 11, 0x8C}, {20, 12, 0}, {20, 17, 0},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(page_attribute(s.column, s.row), s.attribute) << "row " << s.row;
    EXPECT_EQ(page_attribute(1, 16), 7);   // the cursor
    EXPECT_EQ(page_attribute(21, 12), 7);  // TRUE in light grey again
    EXPECT_EQ(page_attribute(3, 13), 7);
}

TEST_F(Menu, CursorWrapsAndTakesPlainLettersAsArrows) {
    // The 17 items run from 0 to 16, so up from 0 gives 16 and down from 16 gives 0. The key
    // column is the code after key_extended, since last_menu_key keeps that one and not the
    // prefix. 'H' and 'P' are the second codes of the up and down arrows. The key lists stay alive
    // as long as cases only because Case is an aggregate; a constructor taking them would leave
    // them dangling.
    struct Case { int from; std::initializer_list<int> keys; int to; int key; } cases[] = {
        {0, {key_extended, key_up}, 16, key_up},
        {16, {key_extended, key_down}, 0, key_down},
        {5, {key_extended, key_down}, 6, key_down},
        {5, {'P'}, 6, 'P'},
        {0, {'H'}, 16, 'H'},
        {7, {key_extended, key_f1, 'x'}, 7, key_f1},  // How to play, until the x
    };
    for (const Case& c : cases) {
        pass_on(c.from, c.keys);
        EXPECT_EQ(menu_cursor, c.to) << c.from << " key " << c.key;
        EXPECT_EQ(last_menu_key, c.key);
    }
}

// A step works on the colour modulo 16, so an out-of-range 44 counts as 12: right stores 13 and
// left stores 11. The before and after values carry each field's own shift, 12 for the background
// and 8 for the rest.
TEST_F(Menu, ColoursStepThroughSixteenAndWrap) {
    struct Case {
        int item;
        uint16_t Settings::*field;
        uint16_t before;
        int key;
        uint16_t after;
    } cases[] = {
        {2, &Settings::background_color, 15 << 12, key_right, 0},
        {2, &Settings::background_color, 0, key_left, 15 << 12},
        {2, &Settings::background_color, 4 << 12, 'M', 5 << 12},
        {3, &Settings::wall_color, 15 << 8, key_right, 0},
        {4, &Settings::hard_sign_color, 0, key_left, 15 << 8},
        {5, &Settings::worm1_color, 44 << 8, key_right, 13 << 8},
        {6, &Settings::worm2_color, 44 << 8, key_left, 11 << 8},
        {7, &Settings::ball_color, 7 << 8, 'K', 6 << 8},
    };
    for (const Case& c : cases) {
        settings = sample_settings();
        settings.*c.field = c.before;
        // The copy differs from the starting record in the one field under test, so the comparison
        // also catches a step that spills into another field.
        Settings expected = settings;
        expected.*c.field = c.after;
        pass_on(c.item, {key_extended, c.key});
        EXPECT_TRUE(same_settings(settings, expected)) << "item " << c.item << " key " << c.key;
        EXPECT_EQ(settings.*c.field, c.after) << "item " << c.item;
    }
}

TEST_F(Menu, TogglesFlipOnEnterLeftAndRight) {
    for (int item : {8, 13}) {
        bool Settings::*field = item == 8 ? &Settings::active_ball : &Settings::nevtupik;
        for (int key : {key_enter, key_left, key_right}) {
            settings = sample_settings();
            bool before = settings.*field;
            // Enter is a single code, while an arrow needs key_extended in front of it.
            if (key == key_enter)
                pass_on(item, {key});
            else
                pass_on(item, {key_extended, key});
            EXPECT_EQ(settings.*field, !before) << "item " << item << " key " << key;
            // With the flipped field put back, the record must equal the sample, which shows that
            // nothing else moved.
            settings.*field = before;
            EXPECT_TRUE(same_settings(settings, sample_settings()));
        }
    }
}

TEST_F(Menu, KeysWithoutMeaningOnAnItemChangeNothing) {
    struct Case { int item; std::initializer_list<int> keys; } cases[] = {
        {2, {key_enter}}, {5, {key_enter}}, {0, {key_extended, key_left}},
        {0, {key_extended, key_right}}, {1, {key_extended, key_right}},
        {9, {key_extended, key_left}}, {15, {key_extended, key_right}},
        {16, {key_extended, key_left}}, {3, {'z'}}, {8, {key_escape}},
    };
    // The record is not reset between cases, so a case that changes it makes the later ones fail
    // too.
    for (const Case& c : cases) {
        pass_on(c.item, c.keys);
        EXPECT_TRUE(same_settings(settings, sample_settings())) << "item " << c.item;
        EXPECT_EQ(menu_cursor, c.item);
        // Right on Quit, item 1, is among the cases: an arrow there must not end the program as
        // Enter does.
        EXPECT_FALSE(end_flag);
    }
}

TEST_F(Menu, QuitSetsTheEndFlag) {
    pass_on(1, {key_enter});
    EXPECT_TRUE(end_flag);
    EXPECT_TRUE(same_settings(settings, sample_settings()));
}

// Enter opens the prompt on row 23, and the typed text is then parsed, cut to the field's width
// and brought into range. Blank lines are skipped, so "\r   \r  7\r" gives 7, and $ starts a
// hexadecimal number, so $1F gives 31. The frag limit prompt takes 30 of the 40 columns, which
// leaves ten for the answer and drops the final 8 of -2147483648.
TEST_F(Menu, PromptsStoreTheFirstWordOfTheFirstLineWithOne) {
    struct Case {
        int item;
        const char* prompt;
        const char* typed;
        int32_t stored;  // read back from the item's field
    } cases[] = {
        {9, "enter ъ number [0..4000] ", "12 abc\r", 12},
        {9, "enter ъ number [0..4000] ", "\r   \r  7\r", 7},
        {10, "enter speed (fps) [1..1001] ", "-5\r", 1},  // every match is paced
        {10, "enter speed (fps) [1..1001] ", "0\r", 1},
        {10, "enter speed (fps) [1..1001] ", "1001\r", 1001},
        {10, "enter speed (fps) [1..1001] ", "1002\r", 1001},
        {10, "enter speed (fps) [1..1001] ", "65537\r", 1},  // low 16 bits, then the range
        {10, "enter speed (fps) [1..1001] ", "+25\r", 25},
        {11, "enter wall length [0..25] ", "$1F\r", 31},
        {11, "enter wall length [0..25] ", "60\r", 49},  // the walls stay inside the field
        {12, "enter ball number [0..32] ", "40\r", 32},  // only 32 ball bodies exist
        {12, "enter ball number [0..32] ", "-4\r", 0},
        {14, "enter time limit (0=no limit) ", "2\r", 2},
        {15, "enter frag limit (0=no limit) ", "100001\r", 100001},  // all 32 bits
        {15, "enter frag limit (0=no limit) ", "$80000000\r", INT32_MIN},  // fits the row
        {15, "enter frag limit (0=no limit) ", "-2147483648\r", -214748364},  // the row holds ten
        {16, "enter tree depth [0..20] ", "25\r", 20},
        {16, "enter tree depth [0..20] ", "3\r", 3},
    };
    for (const Case& c : cases) {
        SetUp();
        pass_on(c.item, {key_enter}, c.typed);
        int32_t value = 0;
        switch (c.item) {
        case 9: value = settings.hard_sign_amount; break;
        case 10: value = settings.speed; break;
        case 11: value = settings.wall_length; break;
        case 12: value = settings.balls_amount; break;
        case 14: value = settings.time_limit; break;
        case 15: value = settings.frag_limit; break;
        case 16: value = settings.tree_depth; break;
        }
        EXPECT_EQ(value, c.stored) << c.typed;
        // Zero keys left means the prompt took the whole answer with its final Enter, even where
        // characters did not fit on the row.
        EXPECT_EQ(script_keys_left(), 0) << c.typed;
        EXPECT_TEXT_AT(23, 0, c.prompt);
        EXPECT_EQ(page_text(24), std::string(40, ' ')) << "the menu's last row stays blank";
        EXPECT_FALSE(script_cursor_shown()) << "the cursor goes with the prompt";
    }
}

// Escape before or after typing, or after empty lines, leaves the prompt and
// the option; the keys after it are the menu's again.
TEST_F(Menu, EscapeLeavesThePromptWithTheOptionAsItWas) {
    // The 'x' after \x1b cannot be a hex digit, so the escape ends there; a digit or a letter from
    // a to f would merge into it.
    for (const char* typed : {"\x1bx", "12\x1bx", "\r  \r\x1bx", "-5\x1bx"}) {
        SetUp();
        pass_on(10, {key_enter}, typed);
        EXPECT_TRUE(same_settings(settings, sample_settings())) << typed;
        // The one key left is the 'x', which the next settings_menu call reads as a menu key.
        EXPECT_EQ(script_keys_left(), 1) << typed;
        EXPECT_FALSE(script_cursor_shown());
        settings_menu();
        EXPECT_EQ(script_keys_left(), 0);
        EXPECT_TEXT_AT(14, 3, "speed (fps)       10 ");
    }
}

// What is typed past the row's end is not taken: the page keeps it off the
// next row, the answer is what shows.
TEST_F(Menu, AnAnswerStopsAtTheRowsEnd) {
    // Ten digits fill the row and 123 is dropped but still read from the script. Taken whole, the
    // number would not fit in 32 bits.
    pass_on(15, {key_enter}, "1234567890123\r");
    EXPECT_EQ(settings.frag_limit, 1234567890);
    EXPECT_EQ(page_text(23), "enter frag limit (0=no limit) 1234567890");
    EXPECT_EQ(page_text(24), std::string(40, ' '));
    EXPECT_EQ(script_keys_left(), 0);

    // Backspace makes room again at the row's end.
    SetUp();
    // The two backspaces cut the ten digits to 12345678, and 45 then makes 1234567845.
    pass_on(15, {key_enter}, "1234567890\b\b45\r");
    EXPECT_EQ(settings.frag_limit, 1234567845);
}

// Backspace on an empty answer has nothing to take: the prompt keeps its text.
TEST_F(Menu, BackspaceOnAnEmptyAnswerDoesNothing) {
    pass_on(10, {key_enter}, "\b\b25\r");
    EXPECT_EQ(settings.speed, 25);
    // The prompt is 28 columns wide, so 31 columns cover it, the answer 25 and one blank after it.
    EXPECT_EQ(page_text(23, 0, 31), "enter speed (fps) [1..1001] 25 ");
    EXPECT_EQ(script_keys_left(), 0);

    SetUp();
    // The first backspace takes the 7 and the other two find nothing to take.
    pass_on(10, {key_enter}, "7\b\b\b3\r");
    EXPECT_EQ(settings.speed, 3);
    EXPECT_EQ(page_text(23, 0, 30), "enter speed (fps) [1..1001] 3 ");
}

// Each key of an answer is read with the terminal's cursor where the next
// character goes; the menu's own keys are read without it.
TEST_F(Menu, TheCursorShowsWhileAnAnswerIsTyped) {
    pass_on(12, {key_extended, key_down});
    EXPECT_EQ(script_cursor_reads(), 0);
    pass_on(12, {key_enter}, "1\b23\r");
    // The five reads are 1, backspace, 2, 3 and Enter. The Enter that opened the prompt is the
    // menu's own and is not counted.
    EXPECT_EQ(script_cursor_reads(), 5);
    EXPECT_FALSE(script_cursor_shown());
    EXPECT_EQ(settings.balls_amount, 23);
}

TEST_F(Menu, AnAnswerThatIsNoNumberLeavesTheOptionAsItWas) {
    // The whole first word must be a number: 12x fails at its x, and $ and + have no digits. The
    // two long values lie outside 32 bits; the speed prompt leaves twelve columns, so both are
    // read in full and refused, not shortened.
    for (const char* typed : {"abc\r", "12x\r", "4294967296\r", "-2147483649\r", "$\r", "+\r"}) {
        SetUp();
        pass_on(10, {key_enter}, typed);
        EXPECT_TRUE(same_settings(settings, sample_settings())) << typed;
        EXPECT_EQ(script_keys_left(), 0);
        script_key('x');  // the menu goes on
        settings_menu();
        EXPECT_TEXT_AT(14, 3, "speed (fps)       10");
    }
}

// Speed 4 gives a frame of 1/4 second. The match starts at 100, F10 arrives at 100.1 inside the
// first frame, and that frame still runs to its end at 100.25. The same settings_menu call that
// started the match returns after it, with the mode back at the menu.
TEST_F(Menu, StartPlaysAMatchAndComesBackToTheSameMenu) {
    settings.speed = 4;
    script_set_clock(100);
    enqueue_command(queue_2, dir_up);
    enqueue_command(queue_2, dir_left);
    enqueue_command(queue_2, dir_down);
    script_key(key_enter);
    script_key_at(100.1L, key_extended);  // F10 during the first frame
    script_key_at(100.1L, key_f10);
    settings_menu();
    EXPECT_NEAR(static_cast<double>(frame_clock.frame_period), 0.25, 1e-12);
    EXPECT_EQ(frame_clock.start_time, 100);
    EXPECT_EQ(frame_clock.frame_count, 1);
    EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 100.25, 1e-9);
    EXPECT_EQ(current_mode(), mode_menu);
    EXPECT_FALSE(end_flag);
    EXPECT_EQ(menu_cursor, 0);
    // Three commands were queued and the single frame took one.
    EXPECT_EQ(queue_2.count, 2) << "one command a frame; the rest wait for the next match";
    Settings expected = sample_settings();
    expected.speed = 4;
    EXPECT_TRUE(same_settings(settings, expected));

    // A speed typed as 0 or less is 1: the next match runs at one frame a second.
    for (const char* typed : {"0\r", "-5\r"}) {
        pass_on(10, {key_enter}, typed);
        EXPECT_EQ(settings.speed, 1) << typed;
        script_set_clock(200);
        // The whole match is scripted here, so pass_on below gets an empty key list and only sets
        // the cursor to Start and makes the pass.
        script_keys({key_enter, key_extended, key_f10});
        pass_on(0, {});
        EXPECT_NEAR(static_cast<double>(frame_clock.frame_period), 1.0, 1e-12) << typed;
        EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 201.0, 1e-9) << typed;
        // A further pass draws the menu again after the match, now showing the stored speed of 1.
        pass_on(0, {'x'});
        EXPECT_TEXT_AT(14, 3, "speed (fps)       1 ");
    }
}

}  // namespace
