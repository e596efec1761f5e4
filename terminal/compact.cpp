// The compact view's rules: how two page cells share a terminal cell and
// where the rows of text go while the game waits over them.
#include "terminal/compact.h"
#include <cstring>

constexpr uint8_t code_blank = 0, code_space = 32, code_hard_space = 255;

static bool is_blank(uint8_t code) { return code == code_blank || code == code_space || code == code_hard_space; }

int half_colour(ScreenCell word) {
    int attribute = word >> 8;
    return is_blank(static_cast<uint8_t>(word & 0xFF)) ? attribute >> 4 : attribute & 15;
}

static TerminalCell cell_of(char32_t glyph, int foreground, int background) {
    return TerminalCell{glyph, static_cast<uint8_t>(background << 4 | foreground)};
}

// The higher colour number goes to the foreground: black stays the background,
// which keeps neighbouring cells in one colour pair, and a bright colour is
// shown where even an 8-colour terminal has it. Such a terminal has no bright
// backgrounds: of two bright halves the background one is shown dim there, and
// dark grey, dim black, is kept to the foreground.
TerminalCell pair_cells(ScreenCell top, ScreenCell bottom, bool has_bottom, bool bright_backgrounds) {
    int upper = half_colour(top), lower = has_bottom ? half_colour(bottom) : 0;
    if (upper == lower) {
        if (upper >= 8 && !bright_backgrounds) return cell_of(full_block, upper, 0);
        return cell_of(' ', upper, upper);
    }
    bool upper_in_front = upper > lower;
    if (!bright_backgrounds && (upper == 8 || lower == 8)) upper_in_front = upper == 8;
    int front = upper_in_front ? upper : lower, back = upper_in_front ? lower : upper;
    if (!bright_backgrounds) back &= 7;
    return cell_of(upper_in_front ? upper_half : lower_half, front, back);
}

// Words are letters, digits and punctuation, but for the letters the field is
// drawn with (its hard signs), which the game names.
static bool is_word_code(uint8_t code, const char* field_letters) {
    if (std::strchr(field_letters, char(code))) return false;
    if (code > 32 && code < 127) return true;
    return (code >= 128 && code <= 175) || (code >= 224 && code <= 247);
}

bool row_holds_text(const ScreenCell* row, int columns, const char* field_letters) {
    for (int column = 0; column < columns; ++column)
        if (is_word_code(static_cast<uint8_t>(row[column] & 0xFF), field_letters)) return true;
    return false;
}

static int natural_row(int row) { return row == 0 ? 0 : 1 + (row - 1) / 2; }

// Pushed down past the rows of text above, then up from the last terminal row;
// should there be more rows of text than terminal rows, the top ones go.
void lay_out_text_rows(const bool holds_text[match_rows], int8_t shown_at[compact_rows]) {
    int rows[match_rows], at[match_rows], count = 0;
    for (int row = 1; row < match_rows; ++row)
        if (holds_text[row]) rows[count++] = row;
    for (int i = 0; i < count; ++i) {
        at[i] = natural_row(rows[i]);
        if (i > 0 && at[i] <= at[i - 1]) at[i] = at[i - 1] + 1;
    }
    for (int i = count - 1; i >= 0; --i) {
        int lowest = i == count - 1 ? compact_rows - 1 : at[i + 1] - 1;
        if (at[i] > lowest) at[i] = lowest;
    }
    for (int t = 0; t < compact_rows; ++t) shown_at[t] = -1;
    shown_at[0] = 0;
    for (int i = 0; i < count; ++i)
        if (at[i] >= 1) shown_at[at[i]] = static_cast<int8_t>(rows[i]);
}

int compact_row_of(int row, const int8_t shown_at[compact_rows]) {
    for (int t = 1; t < compact_rows; ++t)
        if (shown_at[t] == row) return t;
    return natural_row(row);
}
