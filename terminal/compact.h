// The compact view of a match: the status line, then two page rows to each
// terminal row in half blocks, and the rows of text the game waits over.
// Pure functions of page words, shared by the terminal backend and its tests.
#pragma once
#include <cstdint>
#include "console/console.h"

// The status line and 25 rows of pairs; the last pair's bottom half has no page row.
constexpr int compact_rows = 1 + match_rows / 2;
constexpr char32_t upper_half = 0x2580, lower_half = 0x2584, full_block = 0x2588;

// A terminal cell: its glyph and its colours as an attribute byte (background
// in the high four bits, its bright bit shown as a bright background).
struct TerminalCell {
    char32_t glyph;
    uint8_t attribute;
};

// The colour a page cell gives its half: its foreground where it holds a glyph,
// else its background.
int half_colour(ScreenCell word);
// A top and a bottom page cell in one terminal cell. Without a bottom cell (the
// last row) that half is black. With bright_backgrounds false (8 colours) a
// bright colour is kept to the foreground wherever a block can carry it there.
TerminalCell pair_cells(ScreenCell top, ScreenCell bottom, bool has_bottom, bool bright_backgrounds);

// Whether a page row shows words: letters, digits or punctuation, but for the
// field's own letters (CP866 codes, NUL-ended), which the field is drawn with.
bool row_holds_text(const ScreenCell* row, int columns, const char* field_letters);
// Where the rows of text stand while the game waits over them: each in a
// terminal row of its own, as near its pair as the others let it, within rows
// 1..compact_rows - 1. shown_at[t] is the page row drawn as text in terminal
// row t, or -1 for a row of pairs; holds_text is indexed by page row.
void lay_out_text_rows(const bool holds_text[match_rows], int8_t shown_at[compact_rows]);
// The terminal row that shows page row row.
int compact_row_of(int row, const int8_t shown_at[compact_rows]);
