// The settings file's text: the number rule, each option's field read and
// written by its kind, the clamps and the normal form the file is written in.
#include "frontend/settings.h"
#include <climits>
#include <cstdio>
#include <cstdlib>

// Turns the settings text into a Settings value and back, driven by option_table instead of code
// for each option. Parsing gathers one 32-bit number a line into an array, then take_number stores
// each through its option's offset and kind; formatting goes the other way through file_number.
// Parsing does not apply the ranges, so clamp_settings has to run on its result before the values
// are relied on.
constexpr unsigned char char_cr = 13, char_lf = 10, char_end_of_file = 26, char_blank = 32;

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// value is written only on success, so a caller's number survives a refused token.
bool parse_integer(const char* text, int length, int32_t& value) {
    if (length <= 0) return false;
    uint64_t number = 0;
    if (text[0] == '$') {
        if (length == 1) return false;
        for (int i = 1; i < length; ++i) {
            int digit = hex_digit(text[i]);
            if (digit < 0) return false;
            number = number * 16 + digit;
            // Tested after each digit, so number is at most UINT32_MAX before the next multiply
            // and 64 bits cannot wrap, however long the token.
            if (number > UINT32_MAX) return false;
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(number));
        return true;
    }
    bool negative = text[0] == '-';
    int i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == length) return false;
    // The negative side reaches one further: "-2147483648" passes, "2147483648" is refused.
    uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
        if (number > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -int64_t(number) : int64_t(number));
    return true;
}

static int16_t low_16(int32_t number) {
    return static_cast<int16_t>(static_cast<uint16_t>(number));
}

// Shifting unsigned keeps negative numbers well defined, and bits above 16 drop off: 18 shifted by
// 12 is 0x12000, stored as 0x2000, which reads back as 2.
static uint16_t shifted_16(int32_t number, int shift) {
    return static_cast<uint16_t>(static_cast<uint32_t>(number) << shift);
}

constexpr int background_shift = 12, color_shift = 8;  // where the colour number sits in a screen word

// Every line of the file belongs to exactly one option.
static constexpr bool each_line_once() {
    for (int line = 1; line <= max_settings_lines; ++line) {
        int owners = 0;
        for (const Option& option : option_table) owners += option.line == line;
        if (owners != 1) return false;
    }
    return true;
}
// With as many options as lines, this also proves each option.line lies in range, which the
// unchecked numbers[option.line - 1] below depends on.
static_assert(each_line_once(), "one option a line");

// The field itself, typed by the option's kind.
template <typename Field> static Field& field_of(Settings& s, const Option& option) {
    // Field must be the member's real type: the offset carries none, so a wrong kind in the table
    // would touch the wrong bytes.
    return *reinterpret_cast<Field*>(reinterpret_cast<char*>(&s) + option.offset);
}
template <typename Field> static const Field& field_of(const Settings& s, const Option& option) {
    return *reinterpret_cast<const Field*>(reinterpret_cast<const char*>(&s) + option.offset);
}

int32_t held_value(const Settings& s, const Option& option) {
    switch (option.kind) {
    case option_background:
    case option_color: return field_of<uint16_t>(s, option);
    case option_switch: return field_of<bool>(s, option) ? 1 : 0;
    case option_number: return field_of<int16_t>(s, option);
    case option_long_number: return field_of<int32_t>(s, option);
    }
    return 0;
}

// The shifts are unsigned, so a colour keeps only what its 16 bits held.
int32_t file_number(const Settings& s, const Option& option) {
    switch (option.kind) {
    case option_background: return field_of<uint16_t>(s, option) >> background_shift;
    case option_color: return field_of<uint16_t>(s, option) >> color_shift;
    default: return held_value(s, option);
    }
}

void take_number(Settings& s, const Option& option, int32_t number) {
    switch (option.kind) {
    case option_background: field_of<uint16_t>(s, option) = shifted_16(number, background_shift); break;
    case option_color: field_of<uint16_t>(s, option) = shifted_16(number, color_shift); break;
    case option_switch: field_of<bool>(s, option) = number != 0; break;
    case option_number: field_of<int16_t>(s, option) = low_16(number); break;
    case option_long_number: field_of<int32_t>(s, option) = number; break;
    }
}

int parse_settings(const char* bytes, size_t size, int line_count, Settings& out) {
    if (line_count > max_settings_lines) line_count = max_settings_lines;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
    int32_t numbers[max_settings_lines] = {};
    size_t at = 0;
    for (int line = 0; line < line_count; ++line) {
        while (at < size && text[at] <= char_blank && text[at] != char_end_of_file) ++at;
        if (at == size || text[at] == char_end_of_file) break;  // this and every later value stay 0
        size_t start = at;
        while (at < size && text[at] > char_blank) ++at;
        // Guards the cast to int below.
        if (at - start > size_t(INT_MAX)) return error_invalid_numeric;
        if (!parse_integer(bytes + start, int(at - start), numbers[line])) return error_invalid_numeric;
        // The rest of the line goes: up to a CR and an LF right after it, or up to a
        // lone LF, so files with Unix line ends keep every value. 26 is left in place.
        while (at < size && text[at] != char_end_of_file) {
            unsigned char c = text[at++];
            if (c == char_lf) break;
            if (c == char_cr) {
                if (at < size && text[at] == char_lf) ++at;
                break;
            }
        }
    }
    Settings s = {};
    // Covers options past line_count too; their numbers are still 0.
    for (const Option& option : option_table) take_number(s, option, numbers[option.line - 1]);
    out = s;
    return 0;
}

// Sees values already cut to their field: a speed of 70000 was stored as 4464 and becomes 1001,
// but 65537 was stored as 1 and stays. Colours have unlimited ranges, so their held, shifted value
// never goes back through take_number to be shifted twice.
void clamp_settings(Settings& s) {
    for (const Option& option : option_table) {
        int32_t value = held_value(s, option);
        if (value < option.lowest) take_number(s, option, option.lowest);
        if (value > option.highest) take_number(s, option, option.highest);
    }
}

// text needs settings_text_capacity bytes: 13 a line at most, plus the final null that each
// snprintf writes and the next overwrites.
int format_settings(const Settings& s, int line_count, char* text) {
    if (line_count > max_settings_lines) line_count = max_settings_lines;
    int32_t numbers[max_settings_lines] = {};
    // Table order is menu order, so the numbers are first put in line order.
    for (const Option& option : option_table) numbers[option.line - 1] = file_number(s, option);
    int length = 0;
    for (int line = 0; line < line_count; ++line)
        length += std::snprintf(text + length, line_capacity + 1, "%d\r\n", int(numbers[line]));
    return length;
}

static const char* const colour_names[16] = {
    "black",    "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

// The mask keeps any number inside the table: 18 gives entry 2, "green".
const char* colour_name(int colour) { return colour_names[colour & 15]; }
