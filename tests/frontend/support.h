// What the front end's tests of both programs share: a clean front end, a match
// under way, arrow keys, the settings as the table lists them, page text.
#pragma once
#include <array>
#include <cstring>
#include <string>
#include "scripted/scripted.h"
#include "engine/engine.h"
#include "opponent/opponent.h"
#include "frontend/frontend.h"
#include "frontend/settings.h"

// The bodies a match needs, reserved once per test program as at start-up.
inline void reserve_match_storage() {
    static bool reserved = false;
    if (reserved) return;
    allocate_balls();
    reserved = true;
}

// The front end as a program finds it after start-up, for the given program,
// with every option 0 and an empty script.
inline void reset_front_end(const Program& program) {
    script_reset();
    current_program = &program;
    settings = Settings{};
    end_flag = false;
    empty_queue(queue_1);
    empty_queue(queue_2);
    frame_clock = FrameClock{};
    menu_cursor = 0;
    last_menu_key = 0;
    first_start_hint = false;
    first_start_mark[0] = 0;
}

// A match under way for the given program: an empty field, empty key queues,
// ten frames a second from time 0.
inline void start_front_end_match(const Program& program) {
    reset_front_end(program);
    set_mode(mode_match);
    frame_clock = FrameClock{0.1L, 0, 0, 0};
    std::memset(arena, cell_empty, sizeof arena);
}

// An extended key, both its codes, available from `time` on.
inline void arrow(long double time, int code) {
    script_key_at(time, key_extended);
    script_key_at(time, code);
}

// Every option's field as held, in the order of the file's lines.
typedef std::array<int32_t, max_settings_lines> Held;

inline Held held(const Settings& s) {
    Held values{};
    for (const Option& option : option_table) values[option.line - 1] = held_value(s, option);
    return values;
}

inline bool same_settings(const Settings& a, const Settings& b) { return held(a) == held(b); }

inline std::string cp866(const char* utf8) {
    std::string codes;
    while (*utf8) codes += static_cast<char>(utf8_to_cp866(utf8));
    return codes;
}

// The codes on the page where `utf8` is expected to stand, as many as it has.
inline std::string page_codes(int row, int column, const char* utf8) {
    std::string expected = cp866(utf8), found;
    for (size_t i = 0; i < expected.size(); ++i)
        found += static_cast<char>(page_char(column + static_cast<int>(i), row));
    return found;
}

#define EXPECT_TEXT_AT(row, column, utf8) \
    EXPECT_EQ(page_codes(row, column, utf8), cp866(utf8)) << "row " << (row) << " column " << (column)
