// How to play: a page of our own beside the original's, from the menu's F1, in
// words and in pictures of the field's own glyphs and colours.
#include <cstdio>
#include <cstring>
#include "frontend/frontend.h"
#include "frontend/settings.h"

constexpr int text_attribute = normal_attribute;
constexpr int key_attribute = 15;        // white on black: the title
constexpr int goal_line_colour = 8;      // dark grey: the line the field never draws
constexpr int attribute_shift = 8;
constexpr char back_text[] = "any key goes back";

// The rows both programs show; each program's record adds its own (rows 2, 3,
// 6, 17, 18, 21 to 23). In the text, {1}, {2}, {b}, {h}, {w} draw what follows
// as the field shows worm 1, worm 2, a ball, a hard sign or a wall, {g} as the
// goal line would be, {t} as text; <1>, <2> name the worms' colours.
static const HelpLine common_guide[] = {
    {4, "get them across the goal line, not drawn, down the middle of the field:", nullptr},
    {5, "    {b}═══☻{t}→{g}│{t}      crossing to the right scores for <1> {1}══☻{t}", nullptr},
    {7, "A goal brings the ball's length plus one, its cells: {b}═══☻{t} brings 4.", nullptr},
    {8, "A body that meets an obstacle turns aside: stand in a ball's way to steer it.", nullptr},
    {9, "{h}ъ{t} is a hard sign: whoever eats it, worm or ball, grows by one.   {w}███{t} is a wall.", nullptr},
    {12, "  ъ 10: hard signs on the field   ☻ 3: what the balls are worth   0:38: clock", nullptr},
    {13, "  {1}══☻{t} 15: <1>'s score     :: 0 {2}☻══{t}: <2>'s score", nullptr},
    {14, "A match ends at the frag limit (when a score reaches it) or at the time limit", nullptr},
    {15, "(minutes) with \"game over!!!!\": Enter goes back to the menu. 0 is no limit.", nullptr},
    {20, "Menu: Up, Down choose; Left, Right change; Enter starts or asks; q or F10 quits.", nullptr},
};
constexpr int status_picture_row = 11;

// What a mark in the text stands for: an attribute, or a colour's name.
static int marked_attribute(char mark) {
    int field = settings.background_color >> attribute_shift;
    switch (mark) {
    case '1': return field + (settings.worm1_color >> attribute_shift);
    case '2': return field + (settings.worm2_color >> attribute_shift);
    case 'b': return field + (settings.ball_color >> attribute_shift);
    case 'h': return field + (settings.hard_sign_color >> attribute_shift);
    case 'w': return field + (settings.wall_color >> attribute_shift);
    case 'g': return field + goal_line_colour;
    default: return text_attribute;
    }
}

static const char* marked_name(char mark) {
    return colour_name((mark == '1' ? settings.worm1_color : settings.worm2_color) >> attribute_shift);
}

static int put_text(int column, int row, int attribute, const char* utf8) {
    while (*utf8) put_word(column++, row, static_cast<ScreenCell>(attribute << attribute_shift | utf8_to_cp866(utf8)));
    return column;
}

// Returns the columns the row takes, on the page or past its end.
static int draw_guide_line(int row, const char* text) {
    int column = 0, attribute = text_attribute;
    while (*text) {
        if ((text[0] == '{' || text[0] == '<') && text[1] && text[2] == (text[0] == '{' ? '}' : '>')) {
            if (text[0] == '{') attribute = marked_attribute(text[1]);
            else column = put_text(column, row, attribute, marked_name(text[1]));
            text += 3;
            continue;
        }
        char one[5] = {};
        const char* next = text;
        utf8_to_cp866(next);
        std::memcpy(one, text, size_t(next - text));
        column = put_text(column, row, attribute, one);
        text = next;
    }
    return column;
}

// The status line as a match draws it, with numbers of a match under way.
static void draw_status_picture() {
    char counts[16];
    std::snprintf(counts, sizeof counts, "ъ 10  ☻ 3");
    put_text(counts_column, status_picture_row, status_text_color, counts);
    put_text(clock_column, status_picture_row, status_text_color, "  0:38");
    put_text(worm_1_mark_column, status_picture_row, settings.worm1_color >> attribute_shift, "══☻");
    char scores[32];
    std::snprintf(scores, sizeof scores, "%*d :: %d", score_1_width, 15, 0);
    put_text(score_column, status_picture_row, status_text_color, scores);
    put_text(worm_2_mark_column, status_picture_row, settings.worm2_color >> attribute_shift, "☻══");
    put_text(web_address_column, status_picture_row, status_text_color, web_address);
}

static int draw_guide_lines(const HelpLine* lines, int count) {
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        int width = draw_guide_line(lines[i].row, lines[i].text);
        if (width > widest) widest = width;
    }
    return widest;
}

int draw_guide() {
    const Program& program = *current_program;
    int end = put_text(0, 0, key_attribute, "How to play ");
    put_text(end, 0, key_attribute, program.name);
    put_text(guide_columns - int(sizeof back_text - 1), 0, text_attribute, back_text);
    int common = draw_guide_lines(common_guide, sizeof common_guide / sizeof common_guide[0]);
    int own = draw_guide_lines(program.guide, program.guide_lines);
    draw_status_picture();
    return common > own ? common : own;
}

// Once opened, the first start's hint has done its work.
void show_how_to_play() {
    set_mode(mode_guide);
    draw_guide();
    show_program_title("how to play");
    wait_for_key();
    if (first_start_hint) first_start_over(first_start_mark);
    first_start_hint = false;
    set_mode(mode_menu);
}
