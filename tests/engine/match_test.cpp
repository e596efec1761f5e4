// Whole matches with test controllers: set-up, the order of a frame, goals on
// the line, the status line, the frag limit and how the match ends.
#include <gtest/gtest.h>
#include "tests/engine/field.h"

static int frames;
static int last_frame;                 // controller 2 ends the match in this frame
static void (*at_frame_start)(int frame);  // worm 1's turn: the last frame's output is on the page
static void (*before_balls)(int frame);    // worm 2's turn, before the balls move
static int draws_at_worm_1[8];

static Direction worm_1_up() {
    ++frames;
    if (frames < 8) draws_at_worm_1[frames] = script_random_draws();
    if (at_frame_start) at_frame_start(frames);
    return dir_up;
}
static Direction worm_2_up() {
    if (before_balls) before_balls(frames);
    if (frames >= last_frame) end_flag = true;
    return dir_up;
}

static void start(int frames_to_play, int balls_amount = 0) {
    clear_field();
    static bool allocated;
    if (!allocated) allocate_balls();
    allocated = true;
    settings.balls_amount = static_cast<int16_t>(balls_amount);
    settings.worm1_color = 4 * 256;
    settings.worm2_color = 2 * 256;
    settings.ball_color = 15 * 256;
    settings.hard_sign_color = 14 * 256;
    frames = 0;
    last_frame = frames_to_play;
    before_balls = nullptr;
    at_frame_start = nullptr;
}

// The next hard-sign draw lands on this cell.
static void aim_hard_sign(int column, int row) {
    script_random((column + 0.5) / 80.0);
    script_random((row + 0.5) / 49.0);
}

static Body& ball(int i) { return *balls[i]; }

TEST(Match, SetUpDrawsTheStatusLineAndEndsInMenuMode) {
    start(1, 2);
    before_balls = [](int) {
        EXPECT_EQ(current_mode(), mode_match);
        EXPECT_EQ(page_text(0, 26, 3), "══☻");
        EXPECT_EQ(page_attribute(26, 0), 4);
        EXPECT_EQ(page_text(0, 29, 13), "        0 :: ");
        EXPECT_EQ(page_text(0, 42, 1), "0");
        EXPECT_EQ(page_attribute(29, 0), 7);
        EXPECT_EQ(page_text(0, 52, 3), "☻══");
        EXPECT_EQ(page_attribute(54, 0), 2);
        EXPECT_EQ(page_text(0, 56, 24), "http://zoltrane.invalid/");
    };
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(current_mode(), mode_menu);
    EXPECT_FALSE(end_flag);
    EXPECT_EQ(frames, 1);
}

TEST(Match, TwoHardSignDrawsOpenEveryFrameAndCountsAreShown) {
    start(3, 1);
    settings.hard_sign_amount = 1;
    aim_hard_sign(5, 5);
    aim_hard_sign(6, 6);  // refused: the amount is reached
    at_frame_start = [](int frame) {
        if (frame != 3) return;
        EXPECT_EQ(page_text(0, 0, 10), "ъ 1  ☻ 1  ");
        EXPECT_EQ(cell_at(5, 5), cell_hard_sign);
        EXPECT_EQ(drawn(5, 5), 14 * 256 + 234);
        EXPECT_EQ(cell_at(6, 6), cell_empty);
    };
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(draws_at_worm_1[1], 2);
    EXPECT_EQ(draws_at_worm_1[2], 4);
    EXPECT_EQ(draws_at_worm_1[3], 6);
    EXPECT_EQ(hard_sign_count, 1);
}

TEST(Match, AHardSignOnAnUnmarkedStartCellIsWipedButStillCounted) {
    start(1);
    settings.hard_sign_amount = 5;
    aim_hard_sign(59, 25);
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(cell_at(59, 25), cell_empty);
    EXPECT_EQ(hard_sign_count, 1);
    EXPECT_EQ(worm_1.segments[0].row, 24);
}

TEST(Match, BallsSharingTheStartCellSpreadOut) {
    start(2, 5);
    script_random(0.5);  // hard sign draws
    script_random(0.5);
    script_random(0.1);  // ball 2: coin 0, left first
    script_random(0.9);  // ball 3: coin 1, right first
    script_random(0.1);  // ball 4: both sides taken, reverses
    script_random(0.1);  // ball 5: closed in
    at_frame_start = [](int frame) {
        if (frame != 2) return;
        EXPECT_EQ(script_random_draws(), 8);  // 6 in frame 1, then this frame's two
        EXPECT_EQ(page_text(0, 0, 10), "ъ 0  ☻ 5  ");
        EXPECT_EQ(ball(0).segments[0].row, 24);
        EXPECT_EQ(ball(1).segments[0].column, 78);  // up taken, left first
        EXPECT_EQ(ball(2).segments[0].column, 0);   // right first
        EXPECT_EQ(ball(3).segments[0].row, 26);     // only the reverse is left
        EXPECT_EQ(ball(4).segments[0].column, 79);  // closed in: stays, unmarked
        EXPECT_EQ(ball(4).segments[0].row, 25);
        EXPECT_EQ(cell_at(79, 25), cell_empty);
    };
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(frames, 2);
}

// Puts ball 0 on the field as given, inside the frame, before the balls move.
static Body scripted_ball;
static void lay_scripted_ball(int frame) {
    if (frame != 1) return;
    Body& b = ball(0);
    b.length = scripted_ball.length;
    b.direction = scripted_ball.direction;
    for (int i = 0; i <= b.length; ++i) {
        b.segments[i] = scripted_ball.segments[i];
        cell_at(b.segments[i].column, b.segments[i].row) = i == 0 ? cell_head : cell_body;
    }
}

TEST(Match, GoalsAreCreditedByColumnAndDirectionAfterTheMove) {
    struct Case {
        int16_t head_column, head_row; Direction d; int16_t length; bool sign_ahead;
        int32_t score_1, score_2;
    } cases[] = {
        {39, 25, dir_right, 3, false, 4, 0},  // crosses rightwards
        {40, 25, dir_left, 2, false, 0, 3},   // crosses leftwards
        {40, 25, dir_up, 1, false, 0, 0},     // along the line
        {39, 25, dir_down, 1, false, 0, 0},
        {39, 25, dir_right, 3, true, 5, 0},   // grew on the line
        {41, 25, dir_left, 0, false, 0, 0},   // arrives in 40 heading left
    };
    for (const Case& c : cases) {
        start(1, 1);
        scripted_ball.length = c.length;
        scripted_ball.direction = c.d;
        const int dc = c.d == dir_right ? -1 : c.d == dir_left ? 1 : 0;
        const int dr = c.d == dir_down ? -1 : c.d == dir_up ? 1 : 0;
        for (int i = 0; i <= c.length; ++i)
            scripted_ball.segments[i] = {static_cast<int16_t>(c.head_column + dc * i), static_cast<int16_t>(c.head_row + dr * i)};
        if (c.sign_ahead) {
            settings.hard_sign_amount = 1;
            aim_hard_sign(40, 25);
        }
        before_balls = lay_scripted_ball;
        run_match(worm_1_up, worm_2_up);
        EXPECT_EQ(score_1, c.score_1) << c.head_column << " d" << c.d;
        EXPECT_EQ(score_2, c.score_2) << c.head_column << " d" << c.d;
    }
}

TEST(Match, AClosedInBallOnTheLineScoresEveryFrameAsItShrinks) {
    start(5, 1);
    scripted_ball.length = 2;
    scripted_ball.direction = dir_right;
    scripted_ball.segments[0] = {40, 25};
    scripted_ball.segments[1] = {40, 26};
    scripted_ball.segments[2] = {40, 27};
    before_balls = [](int frame) {
        if (frame == 1) wall_at({{41, 25}, {39, 25}, {40, 24}});
        if (cell_at(40, 26) == cell_empty) wall_at({{40, 26}});  // keep it closed in
        lay_scripted_ball(frame);
    };
    at_frame_start = [](int frame) {
        if (frame == 5) { EXPECT_EQ(page_text(0, 29, 9), "        5"); }
    };
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(score_1, 2 + 1 + 1 + 1 + 1);  // lengths 1, 0, then the lone head
    EXPECT_EQ(ball(0).length, 0);
}

// Ball 0 a lone head about to score for worm 1, ball 1 of length 1 for worm 2.
static void place_two_scorers() {
        Body& a = ball(0);
        a.length = 0; a.direction = dir_right; a.segments[0] = {39, 10};
        Body& b = ball(1);
        b.length = 1; b.direction = dir_left; b.segments[0] = {40, 30}; b.segments[1] = {41, 30};
        cell_at(39, 10) = cell_head;
        cell_at(40, 30) = cell_head;
        cell_at(41, 30) = cell_body;
}

TEST(Match, TwoGoalsInOneFrameBothShow) {
    start(1, 2);
    before_balls = [](int frame) {
        if (frame != 1) return;
        place_two_scorers();
    };
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(score_1, 1);
    EXPECT_EQ(score_2, 2);
}

TEST(Match, FragLimitShowsGameOverWaitsOnceAndEnds) {
    start(100, 2);
    settings.frag_limit = 1;
    before_balls = [](int frame) {
        if (frame != 1) return;
        Body& a = ball(0);
        a.length = 0; a.direction = dir_right; a.segments[0] = {39, 10};
        Body& b = ball(1);
        b.length = 0; b.direction = dir_left; b.segments[0] = {40, 30};
    };
    script_text("\r");  // one Enter: a second wait would run out of keys
    EXPECT_NO_THROW(run_match(worm_1_up, worm_2_up));  // a second wait would throw
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(score_1, 1);
    EXPECT_EQ(score_2, 1);
    EXPECT_EQ(script_keys_left(), 0);
}

TEST(Match, GameOverTextStaysOnTheFieldUntilEnter) {
    start(100, 1);
    settings.frag_limit = 1;
    before_balls = [](int frame) {
        if (frame != 1) return;
        ball(0).length = 0; ball(0).direction = dir_right; ball(0).segments[0] = {39, 10};
    };
    // No key: the script runs out inside the wait, with the match still on screen.
    EXPECT_THROW(run_match(worm_1_up, worm_2_up), ScriptExhausted);
    EXPECT_EQ(page_text(24, 29, 13), "game over!!!!");
    EXPECT_EQ(page_text(0, 29, 9), "        1");
}

TEST(Match, EndFlagFromAControllerLetsTheFrameFinish) {
    start(1, 1);
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(worm_2.segments[0].row, 24);   // worm 2 still stepped
    EXPECT_EQ(ball(0).segments[0].row, 24);  // and the ball moved
    EXPECT_EQ(frames, 1);
}

TEST(Match, NoBallsNoGoalsAndAnAmountAbove32IsBounded) {
    start(2, 0);
    at_frame_start = [](int frame) {
        if (frame == 2) { EXPECT_EQ(page_text(0, 0, 10), "ъ 0  ☻ 0  "); }
    };
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(score_1 + score_2, 0);
    start(2, 500);
    at_frame_start = [](int frame) {
        if (frame == 2) { EXPECT_EQ(page_text(0, 0, 11), "ъ 0  ☻ 32  "); }
    };
    run_match(worm_1_up, worm_2_up);
}

TEST(Match, ActiveBallsLeaveTheStartCellDownRightLeftUp) {
    start(2, 5);
    settings.active_ball = true;
    at_frame_start = [](int frame) {
        if (frame != 2) return;
        const CellPos expected[5] = {{79, 26}, {0, 25}, {78, 25}, {79, 24}, {79, 25}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(ball(i).segments[0].column, expected[i].column) << "ball " << i;
            EXPECT_EQ(ball(i).segments[0].row, expected[i].row) << "ball " << i;
        }
        EXPECT_EQ(script_random_draws(), 4);  // only the hard-sign draws
    };
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(frames, 2);
}

TEST(Match, SumsWrapAsTwosComplement) {
    struct Case { int32_t a, b, sum; } cases[] = {
        {2, 3, 5}, {-7, 3, -4}, {INT32_MAX, 1, INT32_MIN}, {INT32_MAX - 1, 4, INT32_MIN + 2},
        {INT32_MAX, INT32_MAX, -2}, {INT32_MIN, -1, INT32_MAX}, {INT32_MIN, INT32_MIN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapping_sum(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(Match, AScoreNearTheLimitWrapsAndPassesNoFragLimit) {
    start(1, 2);
    before_balls = [](int frame) {
        if (frame != 1) return;
        score_1 = INT32_MAX - 1;
        score_2 = INT32_MAX;
        place_two_scorers();
    };
    run_match(worm_1_up, worm_2_up);
    EXPECT_EQ(score_1, INT32_MAX);
    EXPECT_EQ(score_2, INT32_MIN + 1);
    start(2, 1);
    settings.frag_limit = 10;  // no Enter is scripted: a game over would run out of keys
    before_balls = [](int frame) {
        if (frame != 1) return;
        score_1 = INT32_MAX;
        Body& a = ball(0);
        a.length = 2; a.direction = dir_right;
        a.segments[0] = {39, 10}; a.segments[1] = {38, 10}; a.segments[2] = {37, 10};
        for (int i = 0; i < 3; ++i) cell_at(37 + i, 10) = i == 2 ? cell_head : cell_body;
    };
    at_frame_start = [](int frame) {
        if (frame == 2) { EXPECT_EQ(page_text(0, 29, 15), "-2147483646 :: "); }
    };
    EXPECT_NO_THROW(run_match(worm_1_up, worm_2_up));
    EXPECT_EQ(score_1, INT32_MIN + 2);  // frame 2 takes the ball on to column 41
}
