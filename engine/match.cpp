// One match: set-up, then frames of hard sign, worms, balls and goals, the
// status line and the frag limit, until the end flag is set.
#include <new>
#include "engine/engine.h"
#include "navigation/navigation.h"

// Shown at the end of the status line; a name of our own.
const char web_address[web_address_length + 1] = "http://zoltrane.invalid/";

constexpr int game_over_line_capacity = 128;  // what Enter ends is thrown away
constexpr int error_out_of_memory = 203;

void allocate_balls() {
    for (Body*& ball : balls) {
        // The nothrow form returns null when memory runs out, so the failure ends in fatal_error
        // with its code instead of an exception.
        ball = new (std::nothrow) Body();
        if (!ball) fatal_error(error_out_of_memory, CODE_LOCATION("engine/match.cpp"));
    }
}

int balls_in_play() {
    const int amount = settings.balls_amount;
    // Clamped so that loops over balls stay inside the array: a setting of 40 plays 32, one of -3
    // plays none.
    return amount < 0 ? 0 : amount > ball_capacity ? ball_capacity : amount;
}

int searched_tree_depth() {
    const int depth = settings.tree_depth;
    return depth < 0 ? 0 : depth > max_tree_depth ? max_tree_depth : depth;
}

static void place_body(Body& body, CellPos start, uint16_t color) {
    body.segments[0] = start;
    // Length counts the segments behind the head, so 0 is a body of one cell whose head is also
    // its tail.
    body.length = 0;
    body.direction = start_direction;
    body.color = color;
}

static void write_scores() {
    goto_xy(score_column, status_row);
    write_int(score_1, score_1_width);
    write_string(" :: ");
    write_int(score_2, 0);
}

static void draw_status_line() {
    // The setting is colour x 256; the shift gives back the plain colour number, 0x0E00 becoming
    // 14.
    text_color(settings.worm1_color >> 8);
    goto_xy(worm_1_mark_column, status_row);
    write_string("══\x02");
    text_color(settings.worm2_color >> 8);
    goto_xy(worm_2_mark_column, status_row);
    write_string("\x02══");
    text_color(status_text_color);  // and so for the rest of the match
    goto_xy(web_address_column, status_row);
    write_string(web_address);
    write_scores();
}

void show_game_over() {
    goto_xy(game_over_column, game_over_row);
    write_string("game over!!!!");
    if (announce_game_over) announce_game_over(true);
    char line[game_over_line_capacity];
    read_line(line, sizeof line);
    if (announce_game_over) announce_game_over(false);
}

static void place_hard_sign() {
    const int column = static_cast<int>(random_real() * arena_columns);
    const int row = static_cast<int>(random_real() * arena_rows);
    CellCode& cell = arena[cell_index(column, row)];
    // One random cell is tried per call, so a taken cell means no new sign this frame, and eaten
    // signs come back gradually.
    if (cell != cell_empty || hard_sign_count >= settings.hard_sign_amount) return;
    cell = cell_hard_sign;
    // The three parts fill separate bits of the word: background from bit 12, foreground from bit
    // 8, character in the low byte.
    draw_cell(column, row, static_cast<ScreenCell>(settings.background_color + settings.hard_sign_color + char_hard_sign));
    ++hard_sign_count;
}

static bool move_balls(int count) {
    bool goal = false;
    for (int i = 0; i < count; ++i) {
        Body& ball = *balls[i];
        if (settings.active_ball) steer_active_ball(ball);
        else step_body(ball);
        // Column and direction are both read after the step, so a ball travelling up or down
        // column 40 scores nothing.
        const int16_t column = ball.segments[0].column;
        if (column == goal_column_right && ball.direction == dir_right) {
            score_1 = wrapping_sum(score_1, ball.length + 1);
            goal = true;
        } else if (column == goal_column_left && ball.direction == dir_left) {
            score_2 = wrapping_sum(score_2, ball.length + 1);
            goal = true;
        }
    }
    return goal;
}

static void write_counts(int count) {
    int32_t cells = 0;
    for (int i = 0; i < count; ++i) cells += balls[i]->length + 1;
    goto_xy(counts_column, status_row);
    write_string("ъ ");
    write_int(hard_sign_count, 0);
    write_string("  \x02 ");
    write_int(cells, 0);
    // The spaces wipe digits left over when the text gets shorter, as when 10 becomes 9.
    write_string("  ");
}

void run_match(Controller controller_1, Controller controller_2) {
    set_mode(mode_match);
    score_1 = score_2 = 0;
    end_flag = false;
    hard_sign_count = 0;
    reset_arena(settings.wall_length);
    place_body(worm_1, worm_1_start, settings.worm1_color);
    place_body(worm_2, worm_2_start, settings.worm2_color);
    // Taken once, so the same balls are placed, moved and counted for the whole match.
    const int ball_count = balls_in_play();
    for (int i = 0; i < ball_count; ++i) place_body(*balls[i], ball_start, settings.ball_color);
    draw_status_line();

    do {
        // Placed before the controllers run, so both already find the new sign in the arena.
        place_hard_sign();
        const Direction direction_1 = controller_1();
        if (direction_1 == frame_given_up) break;  // the match ends before the frame
        worm_1.direction = direction_1;
        step_body(worm_1);
        // Asked only after worm 1 has stepped, so this controller decides on the arena as that
        // move left it.
        worm_2.direction = controller_2();
        step_body(worm_2);
        if (!settings.active_ball && settings.nevtupik)
            for (int i = 0; i < ball_count; ++i) {
                Body& ball = *balls[i];
                const Direction advice = dead_end_advice(arena, ball.segments[0].column, ball.segments[0].row, ball.direction);
                // Directions are 0 to 3 and no_advice is 5, so without advice the ball keeps its
                // heading.
                if (advice < no_advice) ball.direction = advice;
            }
        if (move_balls(ball_count)) write_scores();
        write_counts(ball_count);
        // A goal can bring several points and jump past the limit, 48 to 52 with a limit of 50,
        // hence >= and not equality. A limit of 0 or less never ends the match.
        if (settings.frag_limit > 0 && (score_1 >= settings.frag_limit || score_2 >= settings.frag_limit)) {
            show_game_over();
            end_flag = true;
        }
    } while (!end_flag);

    // Between matches this flag ends the program, so it must be cleared before returning to the
    // menu.
    end_flag = false;
    set_mode(mode_menu);
}
