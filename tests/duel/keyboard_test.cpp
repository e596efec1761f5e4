// duel's keys in a match: letters for worm 1, arrows for worm 2, both read by
// worm 1's paced controller, and duel's help screen.
#include <gtest/gtest.h>
#include "duel/duel.h"
#include "tests/frontend/support.h"

namespace {

// Plays a real duel match on scripted keys and a scripted clock. A test scripts its keys, lets the
// controllers or read_match_keys() take them, then looks at the two queues, end_flag and
// frame_clock. These are globals shared with the game, so SetUp starts a new match before each
// test and only then puts the worms where the tests expect them.
class DuelKeys : public ::testing::Test {
protected:
    void SetUp() override {
        start_front_end_match(duel_program);
        place_worm(worm_1, 59, 25);
        place_worm(worm_2, 19, 25);
    }
    // A worm of a head alone, facing up. Tests that expect dir_up after a refused or missing
    // command rely on that direction.
    static void place_worm(Body& worm, int16_t column, int16_t row) {
        worm.segments[0] = {column, row};
        worm.length = 0;
        worm.direction = dir_up;
        arena[cell_index(column, row)] = cell_head;
    }
    // Both controllers in the match loop's order, short of stepping.
    static void frame(Direction& first, Direction& second) {
        // The order matters: worm 1's controller waits for the frame and reads the keys for both
        // worms, while worm 2's only takes from its queue. Turned round, worm 2 would get an arrow
        // one frame late. The answers are stored as the worms' directions, since a controller with
        // nothing queued keeps to the present one.
        worm_1.direction = first = keyboard_controller();
        worm_2.direction = second = queue_controller();
    }
    // Empties the queue as it reads it, so the next case starts with nothing left over. Each
    // command becomes a digit: 0 up, 1 right, 2 down, 3 left.
    static std::string queue_text(KeyQueue& queue) {
        std::string text;
        for (Direction d; (d = take_command(queue)) != no_command;) text += static_cast<char>('0' + d);
        return text;
    }
};

TEST_F(DuelKeys, LettersFeedWorm1AndArrowsWorm2Only) {
    struct Case {
        const char* what;
        std::initializer_list<int> codes;
        const char* queue_1, *queue_2;
    } cases[] = {
        {"w W e E up", {'w', 'W', 'e', 'E'}, "0000", ""},
        {"d D right, s S down, a A left", {'d', 'D', 's', 'S', 'a', 'A'}, "112233", ""},
        {"arrows", {key_extended, key_up, key_extended, key_right, key_extended, key_down,
                    key_extended, key_left}, "", "0123"},
        {"the arrows' codes as plain letters", {'H', 'M', 'P', 'K'}, "", ""},
        {"letters' codes after a 0 are other extended keys", {key_extended, 'w', key_extended, 'a',
                                                               key_extended, 's', key_extended, 100}, "", ""},
        {"other keys, q among them: it lies by the letters", {'q', 'Q', 'x', 'z', '1', key_enter, key_escape}, "", ""},
    };
    for (const Case& c : cases) {
        script_reset();
        script_keys(c.codes);
        read_match_keys();
        EXPECT_EQ(queue_text(queue_1), c.queue_1) << c.what;
        EXPECT_EQ(queue_text(queue_2), c.queue_2) << c.what;
        EXPECT_FALSE(end_flag) << c.what;
        // Keys that mean nothing are read too, and an extended key goes with both its codes; a
        // second code left behind would be taken for a letter next time.
        EXPECT_EQ(script_keys_left(), 0) << c.what;
    }
}

// F10 comes as key_extended and then the code of D, which alone turns worm 1 right. Only the code
// before it tells the two apart.
TEST_F(DuelKeys, F10EndsTheMatchAndQueuesNothingThoughItsCodeIsD) {
    arrow(0, key_f10);
    read_match_keys();
    EXPECT_TRUE(end_flag);
    EXPECT_EQ(queue_1.count, 0);
    EXPECT_EQ(queue_2.count, 0);
    // Cleared by hand, so that the check after the plain D shows what that key did and not what
    // F10 left.
    end_flag = false;
    script_key('D');
    read_match_keys();
    EXPECT_FALSE(end_flag);
    EXPECT_EQ(queue_text(queue_1), "1");
}

TEST_F(DuelKeys, BothPlayersInOneFrameTakeOneCommandEach) {
    // One reading takes in all four keys: right and down for worm 1, left and down for worm 2.
    // Each frame then uses up one command a worm, and the third frame, with empty queues, goes on
    // down.
    script_keys({'d', key_extended, key_left, 's', key_extended, key_down});
    Direction first, second;
    frame(first, second);
    EXPECT_EQ(first, dir_right);
    EXPECT_EQ(second, dir_left) << "worm 2 takes the arrow read in the same frame";
    EXPECT_EQ(queue_1.count, 1);
    EXPECT_EQ(queue_2.count, 1);
    frame(first, second);
    EXPECT_EQ(first, dir_down);
    EXPECT_EQ(second, dir_down);
    frame(first, second);
    EXPECT_EQ(first, dir_down);
    EXPECT_EQ(second, dir_down);
    EXPECT_EQ(frame_clock.frame_count, 3) << "one frame a call of worm 1's controller";
}

TEST_F(DuelKeys, Worm2sControllerNeitherWaitsNorReads) {
    enqueue_command(queue_2, dir_right);
    arrow(0, key_left);
    script_key('a');
    // The count of clock readings is compared before and after, since a controller that waited for
    // its frame would have to read the clock.
    int reads = script_clock_reads();
    EXPECT_EQ(queue_controller(), dir_right);
    EXPECT_EQ(script_clock_reads(), reads);
    // The arrow's two codes and the a are all still there.
    EXPECT_EQ(script_keys_left(), 3);
    EXPECT_EQ(frame_clock.frame_count, 0);
    EXPECT_EQ(queue_1.count, 0);
}

TEST_F(DuelKeys, EachWormsCommandIsProbedFromItsOwnHead) {
    // Worm 1's head is at column 59 and worm 2's at 19, so the same command is refused to one and
    // granted to the other. A probe from the wrong head would change one of the answers.
    arena[cell_index(60, 25)] = cell_wall;  // right of worm 1, nothing right of worm 2
    script_keys({'d', key_extended, key_right});
    Direction first, second;
    frame(first, second);
    EXPECT_EQ(first, dir_up) << "used up against the wall";
    EXPECT_EQ(second, dir_right);
    // The refused command is gone as well, not kept for a later frame when the way might be free.
    EXPECT_EQ(queue_1.count + queue_2.count, 0);
}

TEST_F(DuelKeys, PauseHoldsBothWormsAndShiftsTheOneClock) {
    script_key_at(0.05L, ' ');
    script_key_at(10.1L, 'w');  // ends the pause, taken whole
    // Typed at the same moment as the w that ends the pause, yet this key and the arrow count:
    // only the one key is swallowed, and the frame reads on after it.
    script_key_at(10.1L, 'a');
    arrow(10.1L, key_right);
    Direction first, second;
    frame(first, second);
    // The start moves on by the ten seconds of the pause, so the match time on the page still
    // reads 0:00.
    EXPECT_NEAR(static_cast<double>(frame_clock.start_time), 10.0, 1e-9);
    EXPECT_EQ(first, dir_left);
    EXPECT_EQ(second, dir_right);
    EXPECT_EQ(queue_1.count + queue_2.count, 0) << "the key that ended the pause queued nothing";
    EXPECT_TEXT_AT(0, 16, "  0:00");
    frame(first, second);
    // Frames are counted from the moved start: 10.0 plus two frames of 0.1 makes 10.2, with no
    // rush to catch up the time paused.
    EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 10.2, 1e-9);
    EXPECT_EQ(frame_clock.frame_count, 2);
}

TEST_F(DuelKeys, HelpShowsDuelsTextAndShiftsTheClock) {
    // Filling the rows with # beforehand shows exactly which cells the help writes.
    for (int row = 5; row <= 36; ++row)
        for (int column = 0; column < 80; ++column) put_word(column, row, 0x0700 | '#');
    arrow(0.05L, key_f1);
    arrow(5.1L, key_down);  // ends the help, taken whole
    Direction first, second;
    frame(first, second);
    EXPECT_NEAR(static_cast<double>(frame_clock.start_time), 5.0, 1e-9);
    // Both codes of the arrow went into ending the help. Had only the first gone, the second would
    // be left as a plain letter; had neither, worm 2 would have turned down.
    EXPECT_EQ(queue_2.count, 0);
    EXPECT_EQ(second, dir_up);

    // The texts are compared letter for letter, odd spellings included.
    struct Line { int row; const char* text; } lines[] = {
        {5, "help"},
        {7, "1st worm (red) - a, s, d, w"},
        {8, "2st worm (green) - arrows"},
        {9, "space-pause, f10-exit"},
        {11, "this is a game for 2 people - red vs green."},
        {12, "your goal is to transfer \"ball\" (white) through imaginated"},
        {13, "vertical line in the middle of screen in direction defined by"},
        {14, "worm of your color written in the top of the screen."},
        {15, "if you do it, your score is increased by length of this ball."},
        {17, "if you don't understand one of menu items, try to change it"},
        {18, "and see its effect."},
        {20, "if you don't understand following text or see omegas instead"},
        {21, "hard signs then it means you aren't Russian man or you don't have KEYRUS."},
        {23, "а теперь порусски."},
        {24, "1й змий (красный) - a, s, d, w"},
        {25, "2й змий (зелёный) - стрелки"},
        {26, "пробел - пауза, f10 - выход"},
        {28, "играют 2 человека - один против другого."},
        {29, "если мяч пересечёт воображаемую вертикальную линию"},
        {30, "ворот, находящуюся посередине экрана,"},
        {31, "в направлении, указанном змеёй твоего цвета, нарисованной наверху экрана,"},
        {32, "тебе начисляются очки, а если он пересечёт ея в противоположном"},
        {33, "направлении, то очки начисляются твоему противнику."},
        {34, "количество начисленных очков равно длине мяча."},
        {35, "техническая поддержка: http://zoltrane.invalid/"},
    };
    bool written[40] = {};
    for (const Line& line : lines) {
        std::string exact = std::string(line.text) + "#";  // nothing written past the text
        EXPECT_TEXT_AT(line.row, 0, exact.c_str());
        EXPECT_EQ(page_attribute(0, line.row), 7) << "row " << line.row;
        written[line.row] = true;
    }
    // Rows 6, 10, 16, 19, 22, 27 and 36 have no text, and the help must leave them as they were
    // rather than blank them.
    for (int row = 5; row <= 36; ++row) {
        if (written[row]) continue;
        EXPECT_EQ(page_text(row, 0, 80), std::string(80, '#')) << "row " << row;
    }
    // The Russian lines are code page 866 bytes on the page.
    EXPECT_EQ(page_char(0, 23), 0xA0);   // а
    // In code page 866 this letter stands apart from the rest of the lower-case alphabet, so a
    // conversion by ranges alone would miss it.
    EXPECT_EQ(page_char(12, 25), 0xF1);  // ё
    EXPECT_EQ(page_char(25, 12), '"');
    EXPECT_EQ(page_char(30, 12), '"');
}

}  // namespace
