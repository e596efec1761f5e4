// Helpers of the front end's tests: page text compared as code page 866 codes.
#pragma once
#include <cstring>
#include <string>
#include "console/scripted.h"
#include "engine/engine.h"
#include "opponent/opponent.h"
#include "frontend/frontend.h"
#include "solo/solo.h"

// The bodies a match needs, reserved once per test program as at start-up.
inline void reserve_match_storage() {
    static bool reserved = false;
    if (reserved) return;
    allocate_balls();
    reserved = true;
}

// A match under way for the given program: an empty field, empty key queues,
// ten frames a second from time 0.
inline void start_front_end_match(const Program& program) {
    script_reset();
    set_mode(mode_match);
    current_program = &program;
    settings = Settings{};
    end_flag = false;
    empty_queue(queue_1);
    empty_queue(queue_2);
    frame_clock = FrameClock{0.1L, 0, 0, 0};
    std::memset(arena, cell_empty, sizeof arena);
}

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
