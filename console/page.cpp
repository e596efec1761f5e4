// The text page shared by both backends: modes, direct word writes, cursor
// text output in the current text colour, and line input with echo.
#include <cstdio>
#include "console/console.h"

static ScreenCell page[page_cells];
static ScreenMode mode = mode_menu;
static int cursor_column, cursor_row;
static uint8_t text_attribute = normal_attribute;

static uint32_t random_state;
static WayOut ways_out[3];  // by ScreenMode
static char field_codes[field_letters_most + 1];

static constexpr ScreenCell blank_word = (normal_attribute << 8) | ' ';

ScreenMode current_mode() { return mode; }
int page_columns() { return mode == mode_menu ? menu_columns : mode == mode_match ? match_columns : guide_columns; }
int page_rows() { return mode == mode_menu ? menu_rows : mode == mode_match ? match_rows : guide_rows; }

void clear_page() {
    for (ScreenCell& cell : page) cell = blank_word;
    cursor_column = cursor_row = 0;
}

void switch_page(ScreenMode new_mode) {
    mode = new_mode;
    text_attribute = normal_attribute;
    clear_page();
}

static bool on_page(int column, int row) {
    return column >= 0 && column < page_columns() && row >= 0 && row < page_rows();
}

void put_word(int column, int row, ScreenCell word) {
    if (on_page(column, row)) page[row * page_columns() + column] = word;
}

ScreenCell page_word(int column, int row) {
    return on_page(column, row) ? page[row * page_columns() + column] : blank_word;
}

const ScreenCell* page_row(int row) { return page + row * page_columns(); }

void goto_xy(int column, int row) {
    cursor_column = column;
    cursor_row = row;
}

void text_color(int color) {
    text_attribute = static_cast<uint8_t>((text_attribute & 0x70) | (color & 0x0F) | (color > 15 ? 0x80 : 0));
}

// Past the last column the text goes on in the next row; below the page it is lost.
void write_char(uint8_t code) {
    if (cursor_column >= page_columns()) {
        cursor_column = 0;
        ++cursor_row;
    }
    put_word(cursor_column, cursor_row, static_cast<ScreenCell>((text_attribute << 8) | code));
    ++cursor_column;
}

void write_string(const char* utf8) {
    while (*utf8) write_char(utf8_to_cp866(utf8));
}

void write_int(int32_t value, int width) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%*ld", width, static_cast<long>(value));
    for (const char* c = digits; *c; ++c) write_char(static_cast<uint8_t>(*c));
}

void cursor_position(int& column, int& row) {
    column = cursor_column;
    row = cursor_row;
}

// What is typed stays on the cursor's row, so a long answer cannot run onto a
// row the terminal may not show. Arrows and function keys have no place in a line.
static int edit_line(char* buffer, int capacity, bool may_escape) {
    int room = page_columns() - cursor_column;
    int longest = capacity - 1 < room ? capacity - 1 : room;
    int length = 0;
    bool escaped = false;
    for (;;) {
        show_cursor(true);
        int code = read_key();
        if (code == key_extended) {
            read_key();
            continue;
        }
        if (code == key_enter) break;
        if (code == key_escape && may_escape) {
            escaped = true;
            break;
        }
        if (code == key_backspace) {
            if (length > 0) {
                --length;
                --cursor_column;
                put_word(cursor_column, cursor_row, static_cast<ScreenCell>((text_attribute << 8) | ' '));
            }
            continue;
        }
        if (code < 32 || length >= longest) continue;
        buffer[length++] = static_cast<char>(code);
        write_char(static_cast<uint8_t>(code));
    }
    show_cursor(false);
    buffer[escaped ? 0 : length] = 0;
    cursor_column = 0;
    ++cursor_row;
    return escaped ? line_escaped : length;
}

int read_line(char* buffer, int capacity) { return edit_line(buffer, capacity, false); }
int read_answer(char* buffer, int capacity) { return edit_line(buffer, capacity, true); }

// A 32-bit linear congruential generator; x / 2^32 never reaches 1.
void seed_random(uint32_t seed) { random_state = seed; }

double generator_real() {
    random_state = random_state * 134775813u + 1u;
    return random_state / 4294967296.0;
}

void set_way_out(ScreenMode mode, const WayOut& way) { ways_out[mode] = way; }
const WayOut& way_out(ScreenMode mode) { return ways_out[mode]; }

void set_field_letters(const char* codes) { std::snprintf(field_codes, sizeof field_codes, "%s", codes); }
const char* field_letters() { return field_codes; }
