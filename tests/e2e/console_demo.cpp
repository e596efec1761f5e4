// A small program on the terminal console for the end-to-end tests: known glyphs
// and colours, a frame counter, and every key code it reads echoed onto the page.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include "console/console.h"

constexpr int key_row = 10;
constexpr int palette_row = 12;  // 16 rows of 16 cells, one per attribute
constexpr long double frame_seconds = 0.05;
constexpr uint32_t seed_before_last = 0x4D60AE66;  // the generator's next state is 2^32 - 1

static int frames;

static void word_row(int column, int row, ScreenCell attribute, const uint8_t* codes, int count) {
    for (int i = 0; i < count; ++i) put_word(column + i, row, static_cast<ScreenCell>(attribute << 8 | codes[i]));
}

static int key_column;

static void clear_keys() {
    for (int column = 0; column < page_columns(); ++column) put_word(column, key_row, normal_attribute << 8 | ' ');
    goto_xy(0, key_row);
    text_color(normal_attribute);
    write_string("keys:");
    key_column = 5;
}

static void echo_key(int code) {
    char text[8];
    int length = std::snprintf(text, sizeof text, " %d", code);
    if (key_column + length > page_columns()) clear_keys();
    goto_xy(key_column, key_row);
    write_string(text);
    key_column += length;
}

static void draw_match_page() {
    set_mode(mode_match);
    write_string("Zoltrane console demo");
    static const uint8_t face_block_sign[] = {2, 219, 234};
    put_word(0, 2, 0x0E00 | face_block_sign[0]);
    put_word(1, 2, 0x0400 | face_block_sign[1]);
    put_word(2, 2, 0x0100 | face_block_sign[2]);
    static const uint8_t box[] = {186, 187, 188, 200, 201, 205};
    word_row(3, 2, 0x1F, box, sizeof box);
    put_word(9, 2, 0xCE00 | 134);  // Ж, yellow on a bright red background (bit 15)
    goto_xy(0, 3);
    text_color(10);
    write_string("Жъ█ number:");
    write_int(-42, 6);
    text_color(normal_attribute);
    goto_xy(0, 4);
    write_string("clock ");
    write_int(static_cast<int32_t>(clock_seconds()), 0);
    seed_random(seed_before_last);
    goto_xy(0, 5);
    write_string("random ");
    write_int(static_cast<int32_t>(random_real() * 80), 0);
    goto_xy(0, 7);
    write_string("pid ");
    write_int(static_cast<int32_t>(getpid()), 0);
    put_word(79, 0, normal_attribute << 8 | 'E');
    put_word(0, 49, normal_attribute << 8 | 'L');
    put_word(79, 49, 0x2A00 | 219);  // the bottom-right cell, as the field uses it
    for (int attribute = 0; attribute < 256; ++attribute)
        put_word(attribute % 16, palette_row + attribute / 16, static_cast<ScreenCell>(attribute << 8 | 'o'));
    clear_keys();
}

// Crashes of every kind, for the terminal to be given back after them.
static int volatile* volatile nowhere;
static int volatile bottomless = 1;
static int overflow(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return bottomless ? overflow(depth + 1) + frame[0] : depth;
}

static void crash(int code) {
    if (code == '%') *nowhere = 1;  // a fault
    if (code == '&') std::printf("%d\n", overflow(0));  // the stack runs out
    if (code == '^') std::abort();
}

static void draw_menu_page() {
    set_mode(mode_menu);
    write_string("menu mode");
    put_word(39, 0, normal_attribute << 8 | 'R');
    put_word(0, 23, normal_attribute << 8 | 'B');
    put_word(0, 24, normal_attribute << 8 | 'X');  // the last row, never needed
    clear_keys();
}

int main() {
    console_start();
    // The field's letters and the ways out as the game's front end hands them down.
    const char letters[] = {char(234), 0};
    set_field_letters(letters);
    set_way_out(mode_menu, {"Zoltrane", "q or F10 quits.", "qQ", key_f10, {{key_escape, key_extended, key_f10}, 3},
                            {{key_extended, key_f10}, 2}, {{key_extended, key_f10}, 2}});
    set_way_out(mode_match, {"Zoltrane", "F10 or q goes back to the menu.", "qQ", key_f10, {{key_enter}, 1},
                             {{key_extended, key_f10, key_extended, key_f10}, 4}, {{key_extended, key_f10}, 2}});
    draw_match_page();
    long double next_frame = clock_seconds();
    for (;;) {
        // A match waits for frames and polls the keyboard; the menu blocks on keys.
        while (current_mode() == mode_match && !key_available()) {
            next_frame += frame_seconds;
            sleep_until(next_frame);
            goto_xy(0, 6);
            write_string("frame ");
            write_int(++frames, 0);
        }
        int code = read_key();
        if (code == 'q') {
            console_stop();
            std::puts("demo finished");
            return 0;
        }
        if (code == 'f') fatal_error(2, CODE_LOCATION("tests/e2e/console_demo.cpp"));
        crash(code);
        if (code == 'c') {
            clear_keys();
        } else if (code == 'm') {
            if (current_mode() == mode_match) {
                draw_menu_page();
            } else {
                draw_match_page();
                next_frame = clock_seconds();
            }
        } else {
            echo_key(code);
        }
    }
}
