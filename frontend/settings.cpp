// The settings file's text: the number rule, the line table with its 16-bit shifts,
// the clamps and the normal form it is written in.
#include "frontend/settings.h"
#include <climits>
#include <cstdio>
#include <cstdlib>

constexpr unsigned char char_cr = 13, char_lf = 10, char_end_of_file = 26, char_blank = 32;

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_integer(const char* text, int length, int32_t& value) {
    if (length <= 0) return false;
    uint64_t number = 0;
    if (text[0] == '$') {
        if (length == 1) return false;
        for (int i = 1; i < length; ++i) {
            int digit = hex_digit(text[i]);
            if (digit < 0) return false;
            number = number * 16 + digit;
            if (number > UINT32_MAX) return false;
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(number));
        return true;
    }
    bool negative = text[0] == '-';
    int i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == length) return false;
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

static uint16_t shifted_16(int32_t number, int shift) {
    return static_cast<uint16_t>(static_cast<uint32_t>(number) << shift);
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
    s.background_color = shifted_16(numbers[0], 12);
    s.worm1_color = shifted_16(numbers[1], 8);
    s.worm2_color = shifted_16(numbers[2], 8);
    s.ball_color = shifted_16(numbers[3], 8);
    s.hard_sign_color = shifted_16(numbers[4], 8);
    s.wall_color = shifted_16(numbers[5], 8);
    s.speed = low_16(numbers[6]);
    s.hard_sign_amount = low_16(numbers[7]);
    s.active_ball = numbers[8] != 0;
    s.wall_length = low_16(numbers[9]);
    s.balls_amount = low_16(numbers[10]);
    s.nevtupik = numbers[11] != 0;
    s.time_limit = low_16(numbers[12]);
    s.frag_limit = numbers[13];
    s.tree_depth = low_16(numbers[14]);
    out = s;
    return 0;
}

void clamp_settings(Settings& s) {
    if (s.balls_amount < 0) s.balls_amount = 0;
    if (s.balls_amount > ball_capacity) s.balls_amount = ball_capacity;
    if (s.wall_length > max_wall_length) s.wall_length = max_wall_length;
    if (s.tree_depth < 0) s.tree_depth = 0;
    if (s.tree_depth > max_tree_depth) s.tree_depth = max_tree_depth;
}

// The file in its normal form: one number a line, CR LF.
int format_settings(const Settings& s, int line_count, char* text) {
    if (line_count > max_settings_lines) line_count = max_settings_lines;
    const int32_t numbers[max_settings_lines] = {
        s.background_color >> 12, s.worm1_color >> 8, s.worm2_color >> 8, s.ball_color >> 8,
        s.hard_sign_color >> 8, s.wall_color >> 8, s.speed, s.hard_sign_amount,
        s.active_ball ? 1 : 0, s.wall_length, s.balls_amount, s.nevtupik ? 1 : 0,
        s.time_limit, s.frag_limit, s.tree_depth,
    };
    int length = 0;
    for (int line = 0; line < line_count; ++line)
        length += std::snprintf(text + length, line_capacity + 1, "%d\r\n", int(numbers[line]));
    return length;
}

