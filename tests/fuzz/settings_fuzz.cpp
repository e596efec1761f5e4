// libFuzzer target: the settings parser and the number rule on arbitrary bytes,
// with the properties that must hold whatever the file holds.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "frontend/settings.h"

static void check(bool holds) {
    if (!holds) std::abort();
}

// Every option on the first line_count lines holds the same in both.
static bool same_on_lines(const Settings& a, const Settings& b, int line_count) {
    for (const Option& option : option_table)
        if (option.line <= line_count && held_value(a, option) != held_value(b, option)) return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);

    Settings solo{}, duel{};
    int solo_code = parse_settings(bytes, size, solo_settings_lines, solo);
    int duel_code = parse_settings(bytes, size, duel_settings_lines, duel);
    check(solo_code == 0 || solo_code == error_invalid_numeric);
    check(duel_code == 0 || duel_code == error_invalid_numeric);
    // The duel file is the solo file without its last line.
    if (solo_code == 0) check(duel_code == 0 && same_on_lines(solo, duel, duel_settings_lines));
    if (duel_code == 0) check(duel.tree_depth == 0);
    if (solo_code == 0) {
        clamp_settings(solo);
        check(solo.balls_amount >= 0 && solo.balls_amount <= ball_capacity);
        check(solo.wall_length <= max_wall_length);
        check(solo.tree_depth >= 0 && solo.tree_depth <= max_tree_depth);
        check(solo.speed >= min_speed && solo.speed <= max_speed);
    }

    int32_t value = 0;
    if (size > 0 && size < 64 && parse_integer(bytes, int(size), value) && bytes[0] != '$') {
        // A decimal token means what the C library makes of it.
        char text[64];
        std::memcpy(text, bytes, size);
        text[size] = 0;
        char* end = nullptr;
        long long expected = std::strtoll(text, &end, 10);
        check(end == text + size && expected == value);
    } else if (size >= 64 && size <= INT_MAX) {
        parse_integer(bytes, int(size), value);
    }
    return 0;
}
