// solo's run from start-up to the settings written back, with its own record.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include <unistd.h>
#include "console/scripted.h"
#include "tests/frontend/program_folder.h"

#include "solo/solo.h"

namespace {

class Lifecycle : public ProgramFolder {};

TEST_F(Lifecycle, AMissingFileEndsWithError2BeforeTheMenu) {
    script_key(key_enter);
    try {
        run_program(solo_program);
        FAIL() << "the program went on without its settings";
    } catch (const FatalExit& exit) {
        EXPECT_EQ(exit.code, 2);
        EXPECT_EQ(exit.report.rfind("Runtime error 002 at ", 0), 0u) << exit.report;
    }
    EXPECT_EQ(script_keys_left(), 1) << "no menu was shown";
    EXPECT_EQ(access("gamma.zt1", F_OK), -1) << "no file was created";
}

TEST_F(Lifecycle, ANormalQuitWritesFifteenNormalisedLines) {
    write_file("gamma.zt1", "17\r\n300 7\r\n  +2\r\n\r\n15\r\n14\r\n9\r\n$10\r\n5\r\n2\r\n20\r\n1\r\n0\r\n-1\r\n00050\r\n4\r\n");
    empty_queue(queue_2);
    enqueue_command(queue_2, dir_left);  // left over from an earlier run in this process
    menu_cursor = 5;
    end_flag = true;
    for (int i = 0; i < 4; ++i) arrow(0, key_down);  // from the top to the ъ colour
    arrow(0, key_left);   // 14 -> 13
    arrow(0, key_up);
    arrow(0, key_up);
    arrow(0, key_up);     // quit
    script_key(key_enter);
    EXPECT_EQ(run_program(solo_program), 0);
    EXPECT_EQ(read_file("gamma.zt1"),
              "1\r\n44\r\n2\r\n15\r\n13\r\n9\r\n16\r\n5\r\n1\r\n20\r\n1\r\n0\r\n-1\r\n50\r\n4\r\n");
    EXPECT_EQ(queue_2.count, 0);
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(last_menu_key, key_enter);
    EXPECT_EQ(current_mode(), mode_menu);
    EXPECT_EQ(page_text(1, 3, 20), "turbo Zoltrane v1.01");
}

TEST_F(Lifecycle, MatchesRunInsideTheMenuLoop) {
    write_file("gamma.zt1", "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n10\r\n0\r\n10\r\n3\r\n0\r\n0\r\n50\r\n0\r\n");
    script_key(key_enter);           // start
    arrow(0, key_f10);               // read in the first frame
    arrow(5, key_down);              // back in the menu
    script_key_at(5, key_enter);     // quit
    EXPECT_EQ(run_program(solo_program), 0);
    EXPECT_EQ(frame_clock.frame_count, 1);
    EXPECT_NEAR(static_cast<double>(frame_clock.frame_period), 0.1, 1e-12);
    EXPECT_EQ(script_keys_left(), 0);
    EXPECT_EQ(read_file("gamma.zt1"), "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n10\r\n0\r\n10\r\n3\r\n0\r\n0\r\n50\r\n0\r\n");
}

}  // namespace
