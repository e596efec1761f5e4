// The human worm's controller: key queue, frame schedule, match clock, time
// limit, pause, help and the commands it applies.
#include <cstring>
#include <gtest/gtest.h>
#include "frontend/frontend.h"
#include "tests/frontend/support.h"
#include "solo/solo.h"

namespace {

// Runs the controller of worm_2 against a scripted clock and scripted keys, so key times such as
// 0.05 fall between frames due at 0.1, 0.2 and so on. The worm never steps here: its head stays
// put, and a test changes the cells round it by hand.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        start_front_end_match(solo_program);
        place_worm(19, 25, dir_up);
    }
    // Marks the new head but does not clear the cell of an earlier one, so a test that places the
    // worm again empties the arena first.
    static void place_worm(int16_t column, int16_t row, Direction direction) {
        worm_2.segments[0] = {column, row};
        worm_2.length = 0;
        worm_2.direction = direction;
        arena[cell_index(column, row)] = cell_head;
    }
    // What the match loop does with the answer, short of stepping.
    static Direction frame() {
        Direction d = keyboard_controller();
        worm_2.direction = d;
        return d;
    }
};

TEST(KeyQueue, OldestFirstAndAFullQueueDropsItsOldest) {
    KeyQueue queue;
    empty_queue(queue);
    EXPECT_EQ(take_command(queue), no_command);
    // The values cycle through 0 to 3, so a command lost or out of order shows up as a wrong
    // remainder. What must survive is the newest key_queue_capacity commands, hence the start of
    // the loop below.
    for (int i = 0; i < 300; ++i) enqueue_command(queue, static_cast<Direction>(i % 4));
    EXPECT_EQ(queue.count, key_queue_capacity);
    for (int i = 300 - key_queue_capacity; i < 300; ++i) ASSERT_EQ(take_command(queue), i % 4) << i;
    EXPECT_EQ(take_command(queue), no_command);
    enqueue_command(queue, dir_left);  // still a queue after wrapping round
    enqueue_command(queue, dir_down);
    EXPECT_EQ(take_command(queue), dir_left);
    EXPECT_EQ(take_command(queue), dir_down);
}

TEST_F(Keyboard, FramesAreDueOnTheirScheduleAndLateOnesFollowAtOnce) {
    for (int k = 1; k <= 3; ++k) {
        int reads = script_clock_reads();
        frame();
        EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 0.1 * k, 1e-9);
        EXPECT_EQ(script_clock_reads() - reads, 1) << "the wait sleeps, it does not poll";
    }
    // Frames 4 to 20 were due at 0.4 to 2.0, so none of them has to wait and the reading stays at
    // 2.0. Frame 21 is due at 2.1 and sleeps again.
    script_set_clock(2.0);  // a slow frame: the next ones catch up without waiting
    for (int k = 4; k <= 20; ++k) {
        frame();
        EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 2.0, 1e-9) << k;
    }
    frame();
    EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 2.1, 1e-9);
    EXPECT_EQ(frame_clock.frame_count, 21);
}

TEST_F(Keyboard, WithoutAFramePeriodTheClockIsStillRead) {
    // With no period there is no wait that would read the clock, yet the match clock and the time
    // limit both need a reading. 65.7 s shows as 1:05, the fraction cut off, and is past the limit
    // of one minute.
    frame_clock.frame_period = 0;
    settings.time_limit = 1;
    script_set_clock(65.7L);
    // The game over message waits for a line, so an Enter must be ready before the frame runs.
    script_text("\r");
    frame();
    EXPECT_EQ(frame_clock.last_reading, 65.7L);
    EXPECT_TEXT_AT(0, 16, "  1:05");
    EXPECT_TEXT_AT(24, 29, "game over!!!!");
    EXPECT_TRUE(end_flag);
}

TEST_F(Keyboard, MatchClockShowsMinutesAndTwoDigitSeconds) {
    frame_clock.frame_period = 0;
    struct Case { long double seconds; const char* text; } cases[] = {
        {0, "  0:00 "}, {9.99L, "  0:09 "}, {65, "  1:05 "}, {600.5L, " 10:00 "},
        {3599, " 59:59 "}, {60000, "1000:00"}, {60005, "1000:05"},
    };
    for (const Case& c : cases) {
        // The filler shows which columns a frame writes. Up to 999 minutes the text takes six
        // columns and the '#' in column 22 survives; 60000 s is 1000 minutes, whose fourth digit
        // pushes the text into that column.
        for (int column = 16; column < 23; ++column) put_word(column, 0, 0x0700 | '#');
        // Clock and start are both moved by 1000, so the time shown has to be their difference and
        // not the bare reading.
        script_set_clock(c.seconds + 1000);
        frame_clock.start_time = 1000;
        frame();
        std::string expected = c.text;
        if (expected.back() == ' ') expected.back() = '#';  // only columns 16 to 21 are written
        EXPECT_TEXT_AT(0, 16, expected.c_str());
    }
}

TEST_F(Keyboard, TimeLimitEndsTheFirstFrameAMinuteIn) {
    // One second per frame puts frame k at k seconds: 59 frames reach 0:59 and the 60th reads
    // exactly 60, which already counts as the limit. The keys are timed at 60 too, so no earlier
    // frame can take them.
    frame_clock.frame_period = 1;
    settings.time_limit = 1;
    script_key_at(60, 'o');
    script_key_at(60, 'k');
    script_key_at(60, key_enter);
    for (int k = 1; k < 60; ++k) frame();
    EXPECT_FALSE(end_flag);
    EXPECT_TEXT_AT(24, 29, "             ");
    EXPECT_EQ(script_keys_left(), 3);
    frame();
    EXPECT_TRUE(end_flag);
    EXPECT_TEXT_AT(24, 29, "game over!!!!ok");
    EXPECT_EQ(script_keys_left(), 0) << "the message waits for a line";
}

TEST_F(Keyboard, NoTimeLimitAtZeroOrBelow) {
    frame_clock.frame_period = 0;
    for (int16_t limit : {0, -1, -32768}) {
        settings.time_limit = limit;
        script_set_clock(100000);
        frame();
        EXPECT_FALSE(end_flag) << limit;
    }
}

// Both keys are read in the first frame, but a frame takes one command from the queue. The third
// frame finds the queue empty and keeps going down.
TEST_F(Keyboard, RightThenDownInOneFrameTakeOneFrameEach) {
    arrow(0, key_right);
    arrow(0, key_down);
    EXPECT_EQ(frame(), dir_right);
    EXPECT_EQ(queue_2.count, 1);
    EXPECT_EQ(frame(), dir_down);
    EXPECT_EQ(frame(), dir_down);
}

TEST_F(Keyboard, ACommandIntoATakenCellIsUsedUp) {
    arena[cell_index(20, 25)] = cell_wall;        // right
    arena[cell_index(19, 26)] = cell_body;        // down
    arena[cell_index(18, 25)] = cell_hard_sign;   // left: passable
    arrow(0, key_right);
    arrow(0, key_down);
    EXPECT_EQ(frame(), dir_up);
    EXPECT_EQ(frame(), dir_up);
    EXPECT_EQ(queue_2.count, 0);
    arena[cell_index(20, 25)] = cell_empty;  // the cell clears: nothing is waiting for it
    EXPECT_EQ(frame(), dir_up);
    // Three frames have run, up to 0.3, so this key is read by the fourth, due at 0.4. The hard
    // sign on the left does not block the turn.
    arrow(0.35L, key_left);
    EXPECT_EQ(frame(), dir_left);
}

TEST_F(Keyboard, CommandsWrapRoundTheField) {
    std::memset(arena, cell_empty, sizeof arena);
    // The field is 80 by 49 cells, so left of column 0 is column 79 and above row 0 is row 48. The
    // left command meets the wall and is spent, and the up command gets the next frame.
    place_worm(0, 0, dir_down);
    arena[cell_index(79, 0)] = cell_wall;  // left of the head, across the edge
    arrow(0, key_left);
    arrow(0, key_up);
    EXPECT_EQ(frame(), dir_down);
    EXPECT_EQ(frame(), dir_up);  // (0, 48) is free
}

// A head at (10, 10), its neck to the left, a closed pocket above and the open
// field to the right: the advice is right.
class DeadEnd : public Keyboard {
protected:
    void SetUp() override {
        Keyboard::SetUp();
        std::memset(arena, cell_empty, sizeof arena);
        place_worm(10, 10, dir_up);
        worm_2.segments[1] = {9, 10};
        worm_2.length = 1;
        arena[cell_index(9, 10)] = cell_body;
        // The walls leave a pocket of three cells, (10, 9), (10, 8) and (11, 8), with no way out
        // but past the head. Down is blocked by (10, 11), so right is the one way to open field.
        const int walls[][2] = {{9, 7}, {10, 7}, {11, 7}, {12, 7}, {9, 8},
                                {12, 8}, {9, 9}, {11, 9}, {12, 9}, {10, 11}};
        for (const auto& w : walls) arena[cell_index(w[0], w[1])] = cell_wall;
        settings.nevtupik = true;
    }
};

TEST_F(DeadEnd, AdviceStandsUnlessAPassableCommandOverridesIt) {
    EXPECT_EQ(frame(), dir_right);
    // The frame before stored right as the direction. Setting it back to up proves that the next
    // answer comes from the advice and not from holding the course.
    worm_2.direction = dir_up;
    arrow(0.15L, key_down);  // into the wall below
    EXPECT_EQ(frame(), dir_right);
    worm_2.direction = dir_up;
    arrow(0.25L, key_up);  // into the pocket: the player's choice
    EXPECT_EQ(frame(), dir_up);
    // With the setting off and no key waiting, the worm keeps its course even into the pocket.
    settings.nevtupik = false;
    EXPECT_EQ(frame(), dir_up);
}

TEST_F(Keyboard, PauseShiftsTheStartAndLeavesTheSchedule) {
    // The key is read in the frame due at 0.1 and the pause lasts until 10.1, so the start moves
    // by 10.0. Frame 2 is then due at 10.0 + 0.2 = 10.2, and the match clock still shows 0:00.
    script_key_at(0.05L, ' ');
    arrow(10.1L, key_left);  // the key that ends the pause, taken whole
    frame();
    EXPECT_NEAR(static_cast<double>(frame_clock.start_time), 10.0, 1e-9);
    EXPECT_EQ(queue_2.count, 0);
    EXPECT_EQ(frame_clock.frame_count, 1);
    EXPECT_TEXT_AT(0, 16, "  0:00");
    frame();
    EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 10.2, 1e-9);
    EXPECT_TEXT_AT(0, 16, "  0:00");
}

// Ours beside the original's: p pauses as space does, q ends the match as
// F10 does; a key that ends a pause is still only that.
TEST_F(Keyboard, PPausesAndQEndsTheMatchAsSpaceAndF10Do) {
    for (int pause : {'p', 'P'}) {
        // Starts a fresh match for each key, since the scripted times count from the start and
        // end_flag must be clear.
        SetUp();
        script_key_at(0.05L, pause);
        script_key_at(10.1L, 'q');
        frame();
        EXPECT_NEAR(static_cast<double>(frame_clock.start_time), 10.0, 1e-9) << char(pause);
        EXPECT_FALSE(end_flag) << char(pause);
    }
    for (int quit : {'q', 'Q'}) {
        SetUp();
        script_key_at(0.05L, quit);
        arrow(0.05L, key_left);  // still read, as after F10
        EXPECT_EQ(frame(), dir_left) << char(quit);
        EXPECT_TRUE(end_flag) << char(quit);
    }
}

TEST_F(Keyboard, HelpShowsItsTextAndShiftsTheStart) {
    // Marks the first column so that rows the help text leaves alone can be told from rows it
    // writes.
    for (int row = 5; row <= 13; ++row) put_word(0, row, 0x0700 | '#');
    arrow(0.05L, key_f1);
    script_key_at(5.1L, 'q');
    frame();
    EXPECT_NEAR(static_cast<double>(frame_clock.start_time), 5.0, 1e-9);
    EXPECT_TEXT_AT(5, 0, "help ");
    EXPECT_TEXT_AT(8, 0, "2st worm (green) - arrows ");
    EXPECT_TEXT_AT(9, 0, "space-pause, f10-exit ");
    EXPECT_TEXT_AT(11, 0, "zoltrane for 1 player - ai vs you ");
    EXPECT_TEXT_AT(13, 0, "техническая поддержка: http://zoltrane.invalid/ ");
    for (int row : {6, 7, 10, 12}) EXPECT_EQ(page_char(0, row), '#') << "row " << row;
    EXPECT_EQ(page_attribute(0, 5), 7);
    frame();
    EXPECT_NEAR(static_cast<double>(frame_clock.last_reading), 5.2, 1e-9);
}

TEST_F(Keyboard, F10EndsAfterTheFrameAndLaterKeysAreStillQueued) {
    arrow(0, key_f10);
    arrow(0, key_right);
    arrow(0, key_down);
    // The same code is sent once plain and once after the extended prefix; both must be read and
    // dropped without reaching the queue.
    script_key(key_f1 + 1);     // plain keys and unknown extended keys do nothing
    arrow(0, key_f1 + 1);
    EXPECT_EQ(frame(), dir_right);
    EXPECT_TRUE(end_flag);
    EXPECT_EQ(queue_2.count, 1);
    EXPECT_EQ(script_keys_left(), 0);
}

TEST_F(Keyboard, ArrowsFeedOnlyThePacedWormsQueue) {
    arrow(0, key_up);
    arrow(0, key_right);
    arrow(0, key_down);
    arrow(0, key_left);
    script_keys({'w', 'a', 's', 'd'});
    // Reads the keys without running a frame, so no command is taken and all four arrows can be
    // counted. The letters reach neither queue in the solo program.
    read_match_keys();
    EXPECT_EQ(queue_1.count, 0);
    ASSERT_EQ(queue_2.count, 4);
    for (Direction d : {dir_up, dir_right, dir_down, dir_left}) EXPECT_EQ(take_command(queue_2), d);
}

}  // namespace
