// What a very long unpaced run reaches: the frame count past its 32-bit limit.
#include <gtest/gtest.h>
#include "scripted/scripted.h"
#include "frontend/frontend.h"
#include "solo/solo.h"

TEST(LongRun, FrameCountWrapsAtItsLimitAndTheFrameStillRuns) {
    script_reset();
    set_mode(mode_match);
    current_program = &solo_program;
    settings = Settings{};
    end_flag = false;
    empty_queue(queue_2);
    worm_2.segments[0] = {19, 25};
    worm_2.length = 0;
    worm_2.direction = dir_left;
    script_set_clock(30);
    frame_clock = FrameClock{0, INT32_MAX - 1, 0, 0};  // no frame period: unpaced
    const int32_t expected[3] = {INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int32_t count : expected) {
        EXPECT_EQ(keyboard_controller(), dir_left);
        EXPECT_EQ(frame_clock.frame_count, count);
        EXPECT_EQ(page_text(0, 16, 6), "  0:30");  // the match clock still drawn
    }
}
