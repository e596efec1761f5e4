// Shared types of the match engine and every program-wide instance of the game:
// the arena, the bodies, the scores, the settings and the end flag.
#pragma once
#include <cstdint>
#include "console/console.h"
#include "field/field.h"

constexpr int body_segments = 1044;
constexpr int16_t max_body_length = 1022;
constexpr int ball_capacity = 32;
constexpr int max_wall_length = 49;
constexpr int max_tree_depth = 20;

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

// Program-wide state, defined once in engine/state.cpp.
extern CellCode arena[arena_cells];
extern Body worm_1, worm_2;
extern Body* balls[ball_capacity];
extern int32_t score_1, score_2;
extern int16_t hard_sign_count;
extern bool end_flag;
extern Settings settings;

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
void allocate_balls();  // the 32 ball bodies, once at start-up
void run_match(Controller controller_1, Controller controller_2);
void show_game_over();  // the limits' message over the field; waits for Enter
extern const char web_address[25];  // the status line's last 24 columns
