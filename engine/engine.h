// Shared types of the match engine, its rules and places as named constants, and
// the engine's program-wide state: arena, bodies, scores, settings, end flag.
#pragma once
#include <cstdint>
#include "console/console.h"
#include "field/field.h"

constexpr int body_segments = 1044;        // positions per body, more than the growth cap fills
constexpr int16_t max_body_length = 1022;  // a hard sign eaten at this length is not grown on
constexpr int ball_capacity = 32;          // ball bodies allocated at start-up
constexpr int max_wall_length = 49;        // longer walls are built as this: the runs cover the field
constexpr int max_tree_depth = 20;         // the deepest search the opponent is given

// The wall block: every column from first to last carries the two runs.
constexpr int wall_first_column = 35, wall_last_column = 44;

// The goal line runs between these columns: a ball arriving in the right one
// heading right scores for worm 1, in the left one heading left for worm 2.
constexpr int goal_column_right = 40, goal_column_left = 39;

// Where a match puts its bodies. The cells are not marked: each body appears
// with its first move, and all balls start on the one cell.
constexpr CellPos worm_1_start = {59, 25}, worm_2_start = {19, 25};
constexpr CellPos ball_start = {79, 25};
constexpr Direction start_direction = dir_up;

// The status line, screen row 0; the columns where each part starts.
constexpr int status_row = 0;
constexpr int counts_column = 0;      // hard signs and ball cells, every frame
constexpr int clock_column = 16;      // the match clock, kept by the pacing controller
constexpr int worm_1_mark_column = 26;
constexpr int score_column = 29;      // score_1 right-aligned in score_1_width, then score_2
constexpr int score_1_width = 9;
constexpr int worm_2_mark_column = 52;
constexpr int web_address_column = 56;
constexpr int web_address_length = 24;  // to the end of the line
static_assert(web_address_column + web_address_length == match_columns, "the address ends the line");
constexpr int status_text_color = 7;    // light grey, for all but the worms' marks

// The limits' message, over the field in the middle of the screen.
constexpr int game_over_row = 24;
constexpr int game_over_column = 29;

// Two's complement sum: scores and the frame count wrap on very long runs
// instead of overflowing.
constexpr int32_t wrapping_sum(int32_t a, int32_t b) {
    const uint32_t sum = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    if (sum <= static_cast<uint32_t>(INT32_MAX)) return static_cast<int32_t>(sum);
    return static_cast<int32_t>(sum - 0x80000000u) + INT32_MIN;
}

struct Body {
    CellPos segments[body_segments];  // head first; entry length is the tail
    int16_t length;
    Direction direction;
    uint16_t color;  // foreground colour x 256
};

typedef Direction (*Controller)();
// A controller's answer when the match ends before its move is known: the frame
// is not played.
constexpr Direction frame_given_up = -1;

// Options kept in the settings file; colours pre-shifted into screen words.
struct Settings {
    uint16_t background_color;  // colour x 4096
    uint16_t worm1_color;       // colour x 256, like the four below
    uint16_t worm2_color;
    uint16_t ball_color;
    uint16_t hard_sign_color;
    uint16_t wall_color;
    int16_t speed;
    int16_t hard_sign_amount;
    bool active_ball;
    int16_t wall_length;
    int16_t balls_amount;
    bool nevtupik;
    int16_t time_limit;
    int32_t frag_limit;
    int16_t tree_depth;
};

// The engine's program-wide state, defined once in engine/state.cpp. Only the
// engine writes the arena and the bodies; everyone else reads them.
extern CellCode arena[arena_cells];  // what occupies each cell; the page only shows it
extern Body worm_1, worm_2;          // worm 1 scores rightwards, worm 2 leftwards
extern Body* balls[ball_capacity];   // allocated once; the first balls_amount play
extern int32_t score_1, score_2;     // this match's points; they wrap, never overflow
extern int16_t hard_sign_count;      // placed and not eaten; one wiped off an unmarked start cell stays in
extern bool end_flag;                // ends the match, and between matches the program
extern Settings settings;            // the options as read from the settings file
// What plays of them, whoever set them (the menu and the file keep them in
// range, a test or a tool need not): more balls than bodies cannot be in play,
// and the classic search goes no deeper than max_tree_depth.
int balls_in_play();
int searched_tree_depth();

// Arena, cells and screen.
struct Probe {
    CellPos next;
    bool passable;
};
Probe probe_step(Direction direction, int16_t column, int16_t row);
void draw_cell(int column, int row, ScreenCell word);
void reset_arena(int16_t wall_length);

// Bodies.
void step_body(Body& body);
void advance_body(Body& body, CellPos target);
void shrink_body(Body& body);
void draw_joint(CellPos head, CellPos neck, const CellPos* behind, const Body& body);

// Balls and the match.
void steer_active_ball(Body& ball);
void allocate_balls();  // every ball body, once at start-up
void run_match(Controller controller_1, Controller controller_2);
void show_game_over();  // the limits' message over the field; waits for Enter
// Called with true as "game over!!!!" begins to wait for Enter and with false
// once it is given, so that the front end can say who won beside the page.
extern void (*announce_game_over)(bool waiting);
extern const char web_address[web_address_length + 1];
