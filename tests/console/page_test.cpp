// The page model: modes, text colour, cursor output and line input.
#include <gtest/gtest.h>
#include "scripted/scripted.h"

// Setting the mode that is already set must still do all the work: the second set_mode(mode_match)
// clears the marked cell and drops colour 12, so the x written next comes out in the normal
// attribute.
TEST(Page, ModeSwitchClearsAndRestoresNormalColour) {
    script_reset();
    set_mode(mode_match);
    put_word(79, 49, 0x1F41);
    text_color(12);
    set_mode(mode_match);
    EXPECT_EQ(page_word(79, 49), (normal_attribute << 8) | ' ');
    goto_xy(0, 0);
    write_char('x');
    EXPECT_EQ(page_attribute(0, 0), normal_attribute);
    EXPECT_EQ(page_columns(), 80);
    set_mode(mode_menu);
    EXPECT_EQ(page_columns(), 40);
    EXPECT_EQ(page_rows(), 25);
}

TEST(Page, TextColourKeepsBackgroundAndSetsBlinkAbove15) {
    // The low four bits give the colour, and any number above 15 adds blink, 0x80. 300 is 0x12C:
    // its bit 0x10 is clear, yet 0x8C is expected, so blink hangs on the size of the number and
    // not on that bit.
    struct Case { int color; uint8_t attribute; } cases[] = {
        {4, 0x04}, {15, 0x0F}, {16 + 2, 0x82}, {0x1E, 0x8E}, {300, 0x8C},
    };
    for (const Case& c : cases) {
        script_reset();
        text_color(c.color);
        goto_xy(3, 2);
        write_char('A');
        EXPECT_EQ(page_attribute(3, 2), c.attribute) << c.color;
    }
}

TEST(Page, StringsAreCp866AndIntegersRightAligned) {
    script_reset();
    set_mode(mode_match);
    goto_xy(0, 0);
    write_string("ъ \x02═а");
    // The string fills columns 0 to 4, one cell a character. 42 padded to width 5 then takes
    // columns 5 to 9, and -7 with width 0 takes just its own two.
    write_int(42, 5);
    write_int(-7, 0);
    EXPECT_EQ(page_char(0, 0), 234);
    EXPECT_EQ(page_char(2, 0), 2);
    EXPECT_EQ(page_char(3, 0), 205);
    EXPECT_EQ(page_char(4, 0), 160);
    EXPECT_EQ(page_text(0, 5, 7), "   42-7");
}

TEST(Page, TextRunsOnIntoTheNextRowAndStopsBelowThePage) {
    script_reset();
    goto_xy(39, 0);
    write_string("ab");
    EXPECT_EQ(page_char(39, 0), 'a');
    EXPECT_EQ(page_char(0, 1), 'b');
    goto_xy(39, 24);
    write_string("cd");  // must not land anywhere
    EXPECT_EQ(page_char(39, 24), 'c');
    // A d that wrapped round to the top of the page would show here.
    EXPECT_EQ(page_char(0, 0), ' ');
}

TEST(Page, LineInputEchoesAndHonoursBackspace) {
    script_reset();
    goto_xy(0, 23);
    write_string("? ");
    script_text("12x");
    // Backspace takes the x back, and the arrow's two codes must leave nothing in the line.
    script_keys({key_backspace, key_extended, key_up, '3', key_enter});
    char line[128];
    EXPECT_EQ(read_line(line, sizeof line), 3);
    EXPECT_STREQ(line, "123");
    // The 3 stands in column 4, where the x was; the blank after it shows that neither the arrow
    // nor Enter was echoed.
    EXPECT_EQ(page_text(23, 0, 6), "? 123 ");
}

TEST(Page, LineInputStopsAtCapacity) {
    script_reset();
    script_text("abcdef\r");
    char line[4];
    // The capacity counts the closing zero, so four bytes hold three characters and def is
    // dropped.
    EXPECT_EQ(read_line(line, sizeof line), 3);
    EXPECT_STREQ(line, "abc");
}

// A write just off the page, on any side, lands nowhere: not in the page, and
// not read back from where it was aimed.
TEST(Page, WritesOffThePageLandNowhere) {
    constexpr ScreenCell mark = 0x1F41;
    constexpr ScreenCell blank = (normal_attribute << 8) | ' ';
    for (ScreenMode mode : {mode_menu, mode_match}) {
        script_reset();
        set_mode(mode);
        int columns = page_columns(), rows = page_rows();
        // A check of the cell's number alone would not do: on an 80-column page, column 80 of row
        // 0 has the same number as column 0 of row 1.
        struct Spot { int column, row; } off_page[] = {
            {0, rows}, {columns - 1, rows}, {columns, rows - 1}, {columns, 0}, {-1, 0}, {0, -1},
        };
        for (const Spot& spot : off_page) {
            put_word(spot.column, spot.row, mark);
            EXPECT_EQ(page_word(spot.column, spot.row), blank) << "mode " << mode << " " << spot.column << "," << spot.row;
        }
        // Reading back from the spot aimed at cannot show a write that landed elsewhere, so the
        // whole page is looked over.
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                ASSERT_EQ(page_word(column, row), blank) << "mode " << mode << " " << column << "," << row;
    }
}
