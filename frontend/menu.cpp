// The settings menu: one pass draws every option, reads one key and acts on it;
// a match and the number prompts run inside the pass.
#include "frontend/frontend.h"
#include "frontend/settings.h"

// Items: the two actions, then the options in the table's order.
constexpr int start_item = 0, quit_item = 1, menu_action_count = 2;
constexpr char start_label[] = "Start!!!!         ", quit_label[] = "Quit!!!!!          ";

// Places on the 40 x 25 page. The title and credits are drawn as items of
// their own, above the first.
constexpr int first_item_row = 4, label_column = 3, cursor_column = 1;
constexpr int title_item = -3, credits_item = -2;
constexpr int prompt_column = 0, prompt_row = 23;  // the menu's last row, 24, stays blank for 80 x 24 terminals
// A first start's hint, in a row no item or prompt of either program takes.
constexpr int hint_column = 3, hint_row = 22, hint_color = 14;  // yellow
constexpr char hint_text[] = "New here? F1 explains the game.";

constexpr uint8_t face_char = 2;      // the colour sample and the cursor
constexpr uint16_t unseen = 0;        // colour word 0: a sample black on black
constexpr int foreground_shift = 8;   // from a colour word to its colour number
constexpr int light_grey = 7;
constexpr int color_numbers = 16;     // the colours step round 0..15
constexpr int background_sample_shift = 4;  // the background number shown as a foreground
constexpr uint8_t char_blank = 32;

int menu_item_count(int settings_lines) { return menu_action_count + options_in_file(settings_lines); }

static int item_row(int index) { return index + first_item_row; }

void draw_number_item(int index, const char* label, int32_t value) {
    goto_xy(label_column, item_row(index));
    write_string(label);
    write_int(value, 0);
}

void draw_color_item(int index, const char* label, uint16_t color) {
    goto_xy(label_column, item_row(index));
    write_string(label);
    text_color(color >> foreground_shift);
    write_char(face_char);
    text_color(light_grey);
}

void draw_cursor() {
    goto_xy(cursor_column, item_row(menu_cursor));
    text_color(light_grey);
    write_char(face_char);
}

// An unseen sample still takes its column, so every value starts in the same one.
static void draw_option(int index, const Option& option) {
    int32_t value = held_value(settings, option);
    switch (option.kind) {
    case option_background:
        draw_color_item(index, option.label, static_cast<uint16_t>(value >> background_sample_shift));
        break;
    case option_color: draw_color_item(index, option.label, static_cast<uint16_t>(value)); break;
    case option_switch:
        draw_color_item(index, option.label, unseen);
        write_string(value ? "TRUE" : "FALSE");
        break;
    case option_number:
    case option_long_number: draw_number_item(index, option.label, value); break;
    }
}

static void draw_menu() {
    draw_color_item(title_item, menu_title, unseen);
    draw_color_item(credits_item, menu_credits, unseen);
    draw_color_item(start_item, start_label, unseen);
    draw_color_item(quit_item, quit_label, unseen);
    int items = menu_item_count(current_program->settings_lines);
    for (int i = menu_action_count; i < items; ++i) draw_option(i, option_table[i - menu_action_count]);
    if (first_start_hint) {
        goto_xy(hint_column, hint_row);
        text_color(hint_color);
        write_string(hint_text);
        text_color(light_grey);
    }
    draw_cursor();
}

static int text_columns(const char* utf8) {
    int columns = 0;
    for (; *utf8; ++utf8)
        if ((*utf8 & 0xC0) != 0x80) ++columns;  // UTF-8 continuation bytes take no column
    return columns;
}

// Reads lines until one holds something: its first word is the answer. False
// when that word is no whole number that fits in 32 bits, or on Escape.
static bool read_number(int column, int row, int32_t& value) {
    char line[menu_columns + 1];  // the answer stops at the row's end
    for (;;) {
        goto_xy(column, row);  // a skipped line is typed over, off the menu's last row
        int length = read_answer(line, sizeof line);
        if (length == line_escaped) return false;
        int start = 0;
        while (start < length && static_cast<uint8_t>(line[start]) <= char_blank) ++start;
        if (start == length) continue;
        int end = start;
        while (end < length && static_cast<uint8_t>(line[end]) > char_blank) ++end;
        return parse_integer(line + start, end - start, value);
    }
}

// A number that is not one leaves the option as it was; what is stored is
// kept within the option's range, so the menu shows what will play.
static void ask_number(const Option& option) {
    goto_xy(prompt_column, prompt_row);
    write_string(option.prompt);
    int32_t value;
    if (!read_number(text_columns(option.prompt), prompt_row, value)) return;
    take_number(settings, option, value);
    clamp_settings(settings);
}

// The speed is never below 1 (see clamp_settings), so every match is paced.
void start_match() {
    FrameClock& clock = frame_clock;
    clock.frame_period = 1.0L / settings.speed;
    clock.frame_count = 0;
    clock.start_time = clock_seconds();
    frame_lateness = FrameLateness{0, 0};
    ++matches_played;
    run_match(current_program->controller_1, current_program->controller_2);
    frames_played += clock.frame_count;
    match_ended();
}

static void flip_switch(const Option& option) {
    take_number(settings, option, !held_value(settings, option));
}

static void press_enter(int index) {
    if (index == start_item) {
        start_match();
        return;
    }
    if (index == quit_item) {
        end_flag = true;
        return;
    }
    const Option& option = option_table[index - menu_action_count];
    switch (option.kind) {
    case option_switch: flip_switch(option); break;
    case option_number:
    case option_long_number: ask_number(option); break;
    case option_background:
    case option_color: break;
    }
}

// A colour steps from its low four bits, whatever the file held.
static void step_item(int index, int step) {
    if (index < menu_action_count) return;
    const Option& option = option_table[index - menu_action_count];
    switch (option.kind) {
    case option_background:
    case option_color:
        take_number(settings, option, (file_number(settings, option) + step) & (color_numbers - 1));
        break;
    case option_switch: flip_switch(option); break;
    case option_number:
    case option_long_number: break;
    }
}

// Keys of our own, which the original's menu ignores: q, F10 (and so Escape
// then 0) quit as "Quit!!!!!" does, F1 shows How to play. They are told
// apart from plain codes, so "D" and ";" stay nothing.
static bool own_menu_key(bool extended, int code) {
    if ((!extended && (code == 'q' || code == 'Q')) || (extended && code == key_f10)) {
        press_enter(quit_item);
        return true;
    }
    if (extended && code == key_f1) {
        show_how_to_play();
        return true;
    }
    return false;
}

void settings_menu() {
    int items = menu_item_count(current_program->settings_lines);
    clear_page();
    draw_menu();
    show_program_title("menu");
    int code = read_key();
    bool extended = code == key_extended;
    if (extended) code = read_key();  // plain and extended alike: "P" is Down
    last_menu_key = static_cast<uint16_t>(code);
    if (own_menu_key(extended, code)) return;
    switch (code) {
    case key_enter: press_enter(menu_cursor); break;
    case key_up: menu_cursor = static_cast<int16_t>((menu_cursor + items - 1) % items); break;
    case key_down: menu_cursor = static_cast<int16_t>((menu_cursor + 1) % items); break;
    case key_right: step_item(menu_cursor, 1); break;
    case key_left: step_item(menu_cursor, -1); break;
    default: break;
    }
}
