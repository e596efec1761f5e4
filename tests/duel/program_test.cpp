// duel's run from start-up to gamma.pal written back, with its own record.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include <unistd.h>
#include "console/scripted.h"
#include "tests/frontend/program_folder.h"

#include "duel/duel.h"

namespace {

class DuelLifecycle : public ProgramFolder {};

TEST_F(DuelLifecycle, WithoutGammaPalItEndsWithError2EvenBesideSolosFile) {
    // A complete settings file under solo's name, to show that duel doesn't fall back on it.
    write_file("gamma.zt1", "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    script_key(key_enter);
    try {
        run_program(duel_program);
        FAIL() << "the program went on without its settings";
    } catch (const FatalExit& exit) {
        EXPECT_EQ(exit.code, 2);
        // Only the beginning is compared; what follows "at" is left open.
        EXPECT_EQ(exit.report.rfind("Runtime error 002 at ", 0), 0u) << exit.report;
    }
    EXPECT_EQ(script_keys_left(), 1) << "no menu was shown";
    EXPECT_EQ(access("gamma.pal", F_OK), -1) << "no file was created";
}

TEST_F(DuelLifecycle, AQuitWritesFourteenLinesAndDropsAFifteenth) {
    // Some values are out of range on purpose: the first line's 17 and the ninth's 2 both come
    // back as 1. The fifteenth line, 9, must be neither used nor written.
    write_file("gamma.pal", "17\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n2\r\n10\r\n0\r\n0\r\n0\r\n+7\r\n9\r\n");
    // Neither 5 nor the file's 9, so the 0 expected below shows that the run resets the depth
    // itself.
    settings.tree_depth = 5;
    empty_queue(queue_1);
    empty_queue(queue_2);
    enqueue_command(queue_1, dir_left);  // left over from an earlier run in this process
    enqueue_command(queue_2, dir_down);
    // Stale state again: the run must begin at item 0, or the up key would go to 8 instead of
    // wrapping to 15.
    menu_cursor = 9;
    end_flag = true;
    arrow(0, key_up);      // Start wraps to the frag limit
    script_key(key_enter);
    script_text("250\r");
    arrow(0, key_down);    // and back to Start
    arrow(0, key_down);    // Quit
    script_key(key_enter);
    EXPECT_EQ(run_program(duel_program), 0);
    EXPECT_EQ(read_file("gamma.pal"), "1\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n1\r\n10\r\n0\r\n0\r\n0\r\n250\r\n");
    EXPECT_EQ(settings.tree_depth, 0) << "the fifteenth line is never read";
    EXPECT_EQ(queue_1.count, 0);
    EXPECT_EQ(queue_2.count, 0);
    EXPECT_EQ(menu_cursor, 1);
    EXPECT_EQ(access("gamma.zt1", F_OK), -1);
}

TEST_F(DuelLifecycle, MatchesRunInsideTheMenuLoopAndTheFileComesBackUnchanged) {
    // Each value here is already in range, so reading and writing must give back the same bytes.
    const char* file = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n10\r\n0\r\n10\r\n3\r\n1\r\n0\r\n50\r\n";
    write_file("gamma.pal", file);
    script_key(key_enter);      // start
    script_key_at(0, 'd');
    arrow(0, key_f10);          // read in the first frame
    // Timed well after the first frame, so the match doesn't take the menu's keys. The cursor is
    // still on Start, and one step down reaches Quit.
    arrow(5, key_down);         // back in the menu
    script_key_at(5, key_enter);  // quit
    EXPECT_EQ(run_program(duel_program), 0);
    EXPECT_EQ(frame_clock.frame_count, 1);
    // The period is one second divided by the speed, the file's seventh line: 1 / 10 = 0.1.
    EXPECT_NEAR(static_cast<double>(frame_clock.frame_period), 0.1, 1e-12);
    EXPECT_EQ(script_keys_left(), 0);
    EXPECT_EQ(read_file("gamma.pal"), file);
}

}  // namespace
