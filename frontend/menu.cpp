// The settings menu: one pass draws every option, reads one key and acts on it;
// a match and the number prompts run inside the pass.
#include "frontend/frontend.h"
#include "frontend/settings.h"

enum ItemKind : uint8_t { item_start, item_quit, item_background, item_color, item_toggle, item_number, item_long_number };

struct MenuItem {
    const char* label;
    ItemKind kind;
    void* field;
    const char* prompt;
};

// In menu order; duel shows all but the last.
static const MenuItem menu_items[] = {
    {"Start!!!!         ", item_start, nullptr, nullptr},
    {"Quit!!!!!          ", item_quit, nullptr, nullptr},
    {"background color  ", item_background, &settings.background_color, nullptr},
    {"wall color        ", item_color, &settings.wall_color, nullptr},
    {"ъ color           ", item_color, &settings.hard_sign_color, nullptr},
    {"worm 1 color      ", item_color, &settings.worm1_color, nullptr},
    {"worm 2 color      ", item_color, &settings.worm2_color, nullptr},
    {"ball color        ", item_color, &settings.ball_color, nullptr},
    {"active ball      ", item_toggle, &settings.active_ball, nullptr},
    {"ъ amount          ", item_number, &settings.hard_sign_amount, "enter ъ number [0..4000] "},
    {"speed (fps)       ", item_number, &settings.speed, "enter speed (fps) [1..1001] "},
    {"wall length       ", item_number, &settings.wall_length, "enter wall length [0..25] "},
    {"balls amount      ", item_number, &settings.balls_amount, "enter ball number [0..32] "},
    {"nevtupik         ", item_toggle, &settings.nevtupik, nullptr},
    {"time limit (min)  ", item_number, &settings.time_limit, "enter time limit (0=no limit) "},
    {"frag limit        ", item_long_number, &settings.frag_limit, "enter frag limit (0=no limit) "},
    {"tree depth        ", item_number, &settings.tree_depth, "enter tree depth [0..20] "},
};
constexpr int menu_item_capacity = sizeof menu_items / sizeof menu_items[0];

static uint16_t& color_field(const MenuItem& item) { return *static_cast<uint16_t*>(item.field); }
static bool& toggle_field(const MenuItem& item) { return *static_cast<bool*>(item.field); }
static int16_t& number_field(const MenuItem& item) { return *static_cast<int16_t*>(item.field); }
static int32_t& long_number_field(const MenuItem& item) { return *static_cast<int32_t*>(item.field); }

static int item_row(int index) { return index + 4; }

void draw_number_item(int index, const char* label, int32_t value) {
    goto_xy(3, item_row(index));
    write_string(label);
    write_int(value, 0);
}

void draw_color_item(int index, const char* label, uint16_t color) {
    goto_xy(3, item_row(index));
    write_string(label);
    text_color(color >> 8);
    write_char(2);
    text_color(7);
}

void draw_cursor() {
    goto_xy(1, item_row(menu_cursor));
    text_color(7);
    write_char(2);
}

static void draw_item(int index) {
    const MenuItem& item = menu_items[index];
    switch (item.kind) {
    case item_start:
    case item_quit: draw_color_item(index, item.label, 0); break;
    case item_background:  // the background number shown as a foreground
        draw_color_item(index, item.label, color_field(item) >> 4);
        break;
    case item_color: draw_color_item(index, item.label, color_field(item)); break;
    case item_toggle:
        draw_color_item(index, item.label, 0);
        write_string(toggle_field(item) ? "TRUE" : "FALSE");
        break;
    case item_number: draw_number_item(index, item.label, number_field(item)); break;
    case item_long_number: draw_number_item(index, item.label, long_number_field(item)); break;
    }
}

static void draw_menu() {
    draw_color_item(-3, menu_title, 0);
    draw_color_item(-2, menu_credits, 0);
    for (int i = 0; i < current_program->menu_items; ++i) draw_item(i);
    draw_cursor();
}

static int text_columns(const char* utf8) {
    int columns = 0;
    for (; *utf8; ++utf8)
        if ((*utf8 & 0xC0) != 0x80) ++columns;
    return columns;
}

// Reads lines until one holds something: its first word is the answer. False
// when that word is no whole number that fits in 32 bits.
static bool read_number(int column, int row, int32_t& value) {
    char line[128];
    for (;;) {
        goto_xy(column, row);  // a skipped line is typed over, off the menu's last row
        int length = read_line(line, sizeof line);
        int start = 0;
        while (start < length && static_cast<uint8_t>(line[start]) <= 32) ++start;
        if (start == length) continue;
        int end = start;
        while (end < length && static_cast<uint8_t>(line[end]) > 32) ++end;
        return parse_integer(line + start, end - start, value);
    }
}

// A number that is not one leaves the option as it was; what is stored is
// clamped to what the engine can hold, so the menu shows what will play.
static void ask_number(const MenuItem& item) {
    goto_xy(0, 23);
    write_string(item.prompt);
    int32_t value;
    if (!read_number(text_columns(item.prompt), 23, value)) return;
    if (item.kind == item_long_number)
        long_number_field(item) = value;
    else
        number_field(item) = static_cast<int16_t>(value);
    clamp_settings(settings);
}

void start_match() {
    FrameClock& clock = frame_clock;
    if (settings.speed > 0) clock.frame_period = 1.0L / settings.speed;
    clock.frame_count = 0;
    clock.start_time = clock_seconds();
    run_match(current_program->controller_1, current_program->controller_2);
}

static void press_enter(const MenuItem& item) {
    switch (item.kind) {
    case item_start: start_match(); break;
    case item_quit: end_flag = true; break;
    case item_toggle: toggle_field(item) = !toggle_field(item); break;
    case item_number:
    case item_long_number: ask_number(item); break;
    case item_background:
    case item_color: break;
    }
}

static void step_item(const MenuItem& item, int step) {
    switch (item.kind) {
    case item_background:
        color_field(item) = static_cast<uint16_t>((color_field(item) + step * 4096) & 0xF000);
        break;
    case item_color:  // steps from the low four bits, whatever the file held
        color_field(item) = static_cast<uint16_t>((color_field(item) + step * 256) & 0x0F00);
        break;
    case item_toggle: toggle_field(item) = !toggle_field(item); break;
    default: break;
    }
}

void settings_menu() {
    int16_t items = current_program->menu_items;
    clear_page();
    draw_menu();
    int code = read_key();
    if (code == key_extended) code = read_key();  // plain and extended alike: "P" is Down
    last_menu_key = static_cast<uint16_t>(code);
    const MenuItem& item = menu_items[menu_cursor];
    switch (code) {
    case key_enter: press_enter(item); break;
    case key_up: menu_cursor = static_cast<int16_t>((menu_cursor + items - 1) % items); break;
    case key_down: menu_cursor = static_cast<int16_t>((menu_cursor + 1) % items); break;
    case key_right: step_item(item, 1); break;
    case key_left: step_item(item, -1); break;
    default: break;
    }
}

static_assert(menu_item_capacity == 17, "every option of the settings file has an item");
