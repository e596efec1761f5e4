// The compact view's rules: two page cells in one terminal cell, which rows
// hold text, and where the rows of text stand while the game waits over them.
#include <gtest/gtest.h>
#include <vector>
#include "terminal/compact.h"

namespace {

// The attribute goes in the high byte and the code in the low one, so word(0x09, wall) is 0x09DB.
// Within the attribute the low four bits are the foreground and the high four the background.
ScreenCell word(uint8_t attribute, uint8_t code) { return static_cast<ScreenCell>(attribute << 8 | code); }

constexpr uint8_t wall = 219, face = 2, hard_sign = 234, blank = 0, space = 32, hard_space = 255;

TEST(CompactPairs, TwoPageCellsGiveOneGlyphAndItsTwoColours) {
    struct Case {
        const char* what;
        ScreenCell top, bottom;
        // Without a bottom cell the lower half must come out black whatever bottom holds: "last
        // row, blank" passes a wall of colour 9 there and expects 0. Without bright backgrounds
        // the background must stay below 8, so two walls of colour 9 need full_block in place of a
        // space.
        bool has_bottom, bright_backgrounds;
        char32_t glyph;
        // Both colours are compared even where the glyph hides one: "wall over wall" expects a
        // space with foreground 9 as well as background 9.
        int foreground, background;
    } cases[] = {
        {"blank over blank", word(0x07, blank), word(0x07, space), true, true, ' ', 0, 0},
        {"wall over blank", word(0x09, wall), word(0x07, blank), true, true, upper_half, 9, 0},
        {"blank over wall", word(0x07, blank), word(0x09, wall), true, true, lower_half, 9, 0},
        {"wall over wall", word(0x09, wall), word(0x09, wall), true, true, ' ', 9, 9},
        {"bright pair, 8 colours", word(0x09, wall), word(0x09, wall), true, false, full_block, 9, 0},
        {"dark pair, 8 colours", word(0x01, wall), word(0x01, wall), true, false, ' ', 1, 1},
        {"green face over yellow hard sign", word(0x02, face), word(0x0E, hard_sign), true, true, lower_half, 14, 2},
        {"yellow over green", word(0x0E, hard_sign), word(0x02, face), true, true, upper_half, 14, 2},
        {"blank on blue over red letter", word(0x17, space), word(0x14, 'x'), true, true, lower_half, 4, 1},
        {"a glyph's background is not its colour", word(0x24, 'x'), word(0x42, space), true, true, ' ', 4, 4},
        {"hard space is blank", word(0x3F, hard_space), word(0x37, space), true, true, ' ', 3, 3},
        {"bright background bit", word(0xC7, space), word(0x07, blank), true, true, upper_half, 12, 0},
        {"last row, blank", word(0x07, blank), word(0x09, wall), false, true, ' ', 0, 0},
        {"last row, wall", word(0x09, wall), word(0x07, blank), false, false, upper_half, 9, 0},
        {"last row, white letter", word(0x0F, 'a'), 0, false, true, upper_half, 15, 0},
    };
    for (const Case& c : cases) {
        TerminalCell cell = pair_cells(c.top, c.bottom, c.has_bottom, c.bright_backgrounds);
        EXPECT_EQ(cell.glyph, c.glyph) << c.what;
        // For yellow over green the attribute is 0x2E: the low four bits give foreground 14, the
        // shift gives background 2.
        EXPECT_EQ(cell.attribute & 15, c.foreground) << c.what;
        EXPECT_EQ(cell.attribute >> 4, c.background) << c.what;
    }
}

// Any two colours one above the other: each half shows its own. An 8-colour
// terminal has no bright backgrounds, so there a half in the background is
// shown in the dim form of its colour, and only black is shown black.
TEST(CompactPairs, EveryColourShowsInEitherHalf) {
    for (bool bright_backgrounds : {true, false}) {
        for (int above = 0; above < 16; ++above) {
            for (int below = 0; below < 16; ++below) {
                SCOPED_TRACE(std::to_string(above) + " over " + std::to_string(below) +
                             (bright_backgrounds ? ", 16 colours" : ", 8 colours"));
                // A wall on background 0 reduces a half to one colour, the attribute's low four
                // bits, so above and below are themselves the colours to look for.
                TerminalCell cell = pair_cells(word(uint8_t(above), wall), word(uint8_t(below), wall), true,
                                               bright_backgrounds);
                int foreground = cell.attribute & 15, background = cell.attribute >> 4;
                if (!bright_backgrounds) {
                    EXPECT_LT(background, 8);
                }
                // A full_block puts both halves in front, so they share the foreground and pass
                // only when the two colours are equal. A space puts neither in front, and both are
                // judged by the background.
                bool top_in_front = cell.glyph == upper_half || cell.glyph == full_block;
                bool bottom_in_front = cell.glyph == lower_half || cell.glyph == full_block;
                struct Half {
                    int colour;
                    bool in_front;
                } halves[] = {{above, top_in_front}, {below, bottom_in_front}};
                for (const Half& half : halves) {
                    int shown = half.in_front ? foreground : background;
                    int expected = half.in_front || bright_backgrounds ? half.colour : half.colour & 7;
                    EXPECT_EQ(shown, expected) << (half.in_front ? "in front" : "behind");
                    // Colour 8 is why this check is needed: 8 & 7 is 0, so the comparison above
                    // would accept it behind, shown black. With 8 colours, 8 over 9 must therefore
                    // have the 8 in front and the 9 behind as 1.
                    if (half.colour != 0) {
                        EXPECT_NE(shown, 0) << "a colour shown black";
                    }
                }
            }
        }
    }
}

std::vector<ScreenCell> row_of(std::initializer_list<uint8_t> codes) {
    std::vector<ScreenCell> row;
    for (uint8_t code : codes) row.push_back(word(0x07, code));
    return row;
}

TEST(CompactText, OnlyLettersDigitsAndPunctuationAreText) {
    // Code 234 is a letter in CP866, yet a row holding it must not count as text, so it is handed
    // over in this list. No length goes with the list; the zero ends it.
    const char letters[] = {char(hard_sign), 0};
    std::vector<ScreenCell> field = row_of({blank, wall, face, hard_sign, 186, 187, 188, 200, 201, 205, space, hard_space});
    EXPECT_FALSE(row_holds_text(field.data(), int(field.size()), letters));
    for (uint8_t code : {uint8_t('a'), uint8_t('!'), uint8_t('7'), uint8_t(164) /* д */, uint8_t(224) /* р */}) {
        // The field alone gives false, so only the added cell can turn the answer to true, and
        // standing last it also proves that the scan reaches the end of the row.
        std::vector<ScreenCell> text = field;
        text.push_back(word(0x07, code));
        EXPECT_TRUE(row_holds_text(text.data(), int(text.size()), letters)) << int(code);
    }
}

// The terminal rows that show a text row, from row 1 on, as "page row" per
// terminal row; -1 for a row of pairs.
std::vector<int> laid_out(std::initializer_list<int> text_rows) {
    bool holds[match_rows] = {};
    for (int row : text_rows) holds[row] = true;
    // Left unset on purpose of the call below: lay_out_text_rows must fill the entries itself, -1
    // included, since they are all read afterwards.
    int8_t shown_at[compact_rows];
    lay_out_text_rows(holds, shown_at);
    EXPECT_EQ(shown_at[0], 0) << "the status line";
    return std::vector<int>(shown_at + 1, shown_at + compact_rows);
}

// The status line was dropped from the vector, so terminal row 1 is element 0; terminal_row must
// be at least 1.
int at(const std::vector<int>& rows, int terminal_row) { return rows[terminal_row - 1]; }

TEST(CompactText, RowsOfTextStandByTheirPairsEachInARowOfItsOwn) {
    std::vector<int> none = laid_out({});
    for (int t = 1; t < compact_rows; ++t) EXPECT_EQ(at(none, t), -1);

    // Page rows 2t - 1 and 2t pair up in terminal row t, so 5 belongs to row 3, 8 to 4, 9 to 5, 11
    // to 6 and 13 to 7. No two collide and none has to move.
    std::vector<int> solo_help = laid_out({5, 8, 9, 11, 13});
    EXPECT_EQ(at(solo_help, 3), 5);
    EXPECT_EQ(at(solo_help, 4), 8);
    EXPECT_EQ(at(solo_help, 5), 9);
    EXPECT_EQ(at(solo_help, 6), 11);
    EXPECT_EQ(at(solo_help, 7), 13);
    EXPECT_EQ(at(solo_help, 2), -1);
    EXPECT_EQ(at(solo_help, 8), -1);

    std::vector<int> game_over = laid_out({24});
    EXPECT_EQ(at(game_over, 12), 24);

    std::vector<int> one_pair = laid_out({1, 2});  // both halves of terminal row 1
    EXPECT_EQ(at(one_pair, 1), 1);
    EXPECT_EQ(at(one_pair, 2), 2);

    // Rows 47 and 48 both belong to terminal row 24, and 49 already holds 25, so there is no room
    // below and 47 moves up to 23.
    std::vector<int> bottom = laid_out({47, 48, 49});  // pushed up from the last row
    EXPECT_EQ(at(bottom, 23), 47);
    EXPECT_EQ(at(bottom, 24), 48);
    EXPECT_EQ(at(bottom, 25), 49);

    // Twenty-five rows of text fill the rows below the status line in order.
    std::vector<int> duel_help = laid_out({5, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18, 20, 21, 23, 24, 25, 26, 28, 29,
                                           30, 31, 32, 33, 34, 35});
    // Row 5 would stand at 3 and row 35 at 18 by their pairs; with no terminal row to spare, the
    // first is pushed up to 1 and the last down to 25.
    EXPECT_EQ(at(duel_help, 1), 5);
    EXPECT_EQ(at(duel_help, 13), 21);
    EXPECT_EQ(at(duel_help, 25), 35);
}

TEST(CompactText, MoreRowsOfTextThanTerminalRowsKeepTheLowest) {
    bool holds[match_rows];
    for (bool& h : holds) h = true;
    int8_t shown_at[compact_rows];
    lay_out_text_rows(holds, shown_at);
    // The lowest page row, 49, lands in terminal row 25 and row 25 in terminal row 1; rows 1 to 24
    // find no place.
    for (int t = 1; t < compact_rows; ++t) EXPECT_EQ(shown_at[t], 24 + t) << t;
}

TEST(CompactText, TheCursorGoesWhereItsRowIsShown) {
    bool holds[match_rows] = {};
    holds[24] = true;
    holds[25] = true;
    int8_t shown_at[compact_rows];
    lay_out_text_rows(holds, shown_at);
    EXPECT_EQ(compact_row_of(24, shown_at), 12);
    EXPECT_EQ(compact_row_of(25, shown_at), 13);
    EXPECT_EQ(compact_row_of(0, shown_at), 0);
    // Row 3 holds no text, so no entry of shown_at names it and the answer falls back to its pair,
    // rows 3 and 4 in terminal row 2.
    EXPECT_EQ(compact_row_of(3, shown_at), 2) << "a row of pairs: its own";
}

}  // namespace
