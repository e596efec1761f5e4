// The compact view end to end in tmux, for solo and duel: a paused match drawn
// full, then compact after a resize (every cell by the pairing rule), then full
// again cell for cell; help and "game over!!!!" readable in it; --view; the way
// out of the size notice; a replay drawn compact; and the window title.
#include <signal.h>
#include <chrono>
#include <thread>
#include "tests/e2e/program_pane.h"

namespace {

// Colours 0 4 2 15 14 9, speed 10, 20 hard signs, passive balls, walls of 10,
// 3 balls, nevtupik, no limits (and tree depth 0 for solo).
const char solo_settings[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n20\r\n0\r\n10\r\n3\r\n1\r\n0\r\n0\r\n0\r\n";
const char duel_settings[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n20\r\n0\r\n10\r\n3\r\n1\r\n0\r\n0\r\n";
// The same with 32 balls and tree depth 12: the first frame's search takes minutes.
const char deep_settings[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n32\r\n0\r\n0\r\n0\r\n12\r\n";

constexpr int compact_rows = 26, light_blue = 12;
const char title_before[] = "the shell title";

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool same_cell(const TmuxCell& x, const TmuxCell& y) {
    return x.glyph == y.glyph && x.foreground == y.foreground && x.background == y.background && x.bold == y.bold;
}

// Where two screens first differ, or "" when they are the same cell for cell.
std::string difference(const TmuxScreen& a, const TmuxScreen& b) {
    if (a.size() != b.size()) return "a different number of rows";
    for (size_t row = 0; row < a.size(); ++row)
        for (size_t column = 0; column < a[row].size() && column < b[row].size(); ++column)
            if (!same_cell(a[row][column], b[row][column]))
                return "row " + std::to_string(row) + " column " + std::to_string(column) + ": \"" +
                       a[row][column].glyph + "\" against \"" + b[row][column].glyph + "\"";
    return "";
}

// A cell's colours with the pane's defaults (light grey on black) as numbers:
// tmux gives cells that curses cleared and blanks past a row's end as defaults.
int foreground(const TmuxCell& cell) { return cell.foreground < 0 ? 7 : cell.foreground; }
int background(const TmuxCell& cell) { return cell.background < 0 ? 0 : cell.background; }

// The colour a full view's cell gives its half of a compact cell.
int half_colour(const TmuxCell& cell) {
    bool blank = cell.glyph == " " || cell.glyph == "\u00a0";
    return blank ? background(cell) : foreground(cell);
}

// Where a compact screen fails to show a full one by the pairing rule (row 0
// as it stands, then rows 2t - 1 and 2t in row t), or "" when it shows it.
std::string compact_mismatch(const TmuxScreen& full, const TmuxScreen& compact) {
    if (full.size() < 50 || compact.size() < size_t(compact_rows)) return "a screen too small";
    for (int column = 0; column < 80; ++column)
        if (!same_cell(full[0][column], compact[0][column])) return "status line, column " + std::to_string(column);
    for (int t = 1; t < compact_rows; ++t)
        for (int column = 0; column < 80; ++column) {
            int top = half_colour(full[2 * t - 1][column]);
            bool has_bottom = 2 * t < 50;
            int bottom = has_bottom ? half_colour(full[2 * t][column]) : -2;
            const TmuxCell& cell = compact[t][column];
            bool ok;
            int fg = foreground(cell), bg = background(cell);
            if (cell.glyph == "▀") ok = fg == top && (!has_bottom || bg == bottom);
            else if (cell.glyph == "▄") ok = bg == top && fg == bottom;
            else if (cell.glyph == "█") ok = fg == top && (!has_bottom || top == bottom);
            else if (cell.glyph == " ") ok = bg == top && (!has_bottom || top == bottom);
            else ok = false;
            if (!ok)
                return "row " + std::to_string(t) + " column " + std::to_string(column) + ": \"" + cell.glyph + "\" " +
                       std::to_string(fg) + " on " + std::to_string(bg) + " for " +
                       std::to_string(top) + " over " + std::to_string(bottom);
        }
    return "";
}

// The same on a terminal of 8 colours, whose bright foregrounds are bold and
// which has no bright backgrounds: a half in front shows its colour, a half
// behind the dim form of its colour, and dark grey (dim black) is never behind.
int colour_of_8(const TmuxCell& cell, bool in_front) { return in_front ? foreground(cell) + (cell.bold ? 8 : 0) : background(cell); }

std::string compact_mismatch_8(const TmuxScreen& full, const TmuxScreen& compact) {
    if (full.size() < 50 || compact.size() < size_t(compact_rows)) return "a screen too small";
    for (int column = 0; column < 80; ++column)
        if (!same_cell(full[0][column], compact[0][column])) return "status line, column " + std::to_string(column);
    for (int t = 1; t < compact_rows; ++t)
        for (int column = 0; column < 80; ++column) {
            auto colour = [&](int row) {
                const TmuxCell& cell = full[row][column];
                return colour_of_8(cell, cell.glyph != " " && cell.glyph != "\u00a0");
            };
            int top = colour(2 * t - 1);
            bool has_bottom = 2 * t < 50;
            int bottom = has_bottom ? colour(2 * t) : 0;
            const TmuxCell& cell = compact[t][column];
            bool blocks = cell.glyph == "▀" || cell.glyph == "▄" || cell.glyph == "█" || cell.glyph == " ";
            bool top_in_front = cell.glyph == "▀" || cell.glyph == "█";
            bool bottom_in_front = cell.glyph == "▄" || cell.glyph == "█";
            auto shows = [&](int wanted, bool in_front) {
                int shown = colour_of_8(cell, in_front);
                return in_front ? shown == wanted : wanted != 8 && shown == (wanted & 7);
            };
            if (!blocks || !shows(top, top_in_front) || (has_bottom && !shows(bottom, bottom_in_front)))
                return "row " + std::to_string(t) + " column " + std::to_string(column) + ": \"" + cell.glyph + "\" " +
                       std::to_string(colour_of_8(cell, true)) + " on " + std::to_string(background(cell)) + " for " +
                       std::to_string(top) + " over " + std::to_string(bottom);
        }
    return "";
}

struct Game {
    const char* program;
    const char* settings_file;
    const char* settings;
};
const Game solo = {SOLO_PROGRAM, "gamma.zt1", solo_settings};
const Game duel = {DUEL_PROGRAM, "gamma.pal", duel_settings};

class Compact : public ProgramPane {
protected:
    Compact() : Compact(solo) {}
    explicit Compact(const Game& game) : ProgramPane(game.program, game.settings_file), game(game) {}
    const Game& game;

    // The program in a pane of the given size, after the shell set a title of its own.
    void start_sized(int columns, int rows, const std::string& options = "", const char* settings = nullptr,
                     const std::string& environment = "") {
        write_settings(settings ? settings : game.settings);
        std::string command = "printf '\\033]2;" + std::string(title_before) + "\\007'; env -u HOME -u XDG_CONFIG_HOME " +
                              environment + program + options + "; echo $? > exit_status";
        ASSERT_TRUE(tmux_start(tmux, command, columns, rows, folder));
    }
    void start_in_menu_sized(int columns, int rows, const std::string& options = "", const char* settings = nullptr,
                             const std::string& environment = "") {
        ASSERT_NO_FATAL_FAILURE(start_sized(columns, rows, options, settings, environment));
        ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    }
    TmuxScreen paused_screen() {
        keys({"Space"});
        EXPECT_TRUE(tmux_wait_still(tmux, 0.5, wait_seconds, &screen)) << screen;
        return tmux_screen(tmux);
    }
    std::string title() const { return tmux_format(tmux, "#{pane_title}"); }
    bool wait_for_title(const std::string& prefix, double timeout = wait_seconds) {
        auto start = std::chrono::steady_clock::now();
        while (title().rfind(prefix, 0) != 0) {
            if (seconds_since(start) > timeout) return false;
            nap(0.02);
        }
        return true;
    }
    void back_to_menu_and_quit() {
        ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
        ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    }
};

class CompactBoth : public Compact, public ::testing::WithParamInterface<const Game*> {
protected:
    CompactBoth() : Compact(*GetParam()) {}
};

TEST_P(CompactBoth, AResizeDrawsThePausedMatchCompactAndFullAgain) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50));
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));
    TmuxScreen full = paused_screen();

    ASSERT_TRUE(tmux_resize(tmux, 80, compact_rows));
    TmuxScreen compact;
    bool drawn = tmux_wait_until_styled(
        tmux, [&](const TmuxScreen& s) { return compact_mismatch(full, s).empty(); }, wait_seconds, &compact);
    EXPECT_TRUE(drawn) << compact_mismatch(full, compact) << "\n" << tmux_capture(tmux);

    ASSERT_TRUE(tmux_resize(tmux, 80, 50));
    TmuxScreen again;
    bool back = tmux_wait_until_styled(
        tmux, [&](const TmuxScreen& s) { return difference(full, s).empty(); }, wait_seconds, &again);
    EXPECT_TRUE(back) << difference(full, again) << "\n" << tmux_capture(tmux);

    keys({"x"});  // the pause ends, and the match goes on
    ASSERT_TRUE(tmux_wait_until(tmux, [&](const std::string& s) { return tmux_text(s, 0, 16, 6) != "  0:01"; },
                                wait_seconds, &screen)) << screen;
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
}

TEST_P(CompactBoth, ATooSmallTerminalLeavesTheMatchOnQOrEscapeThen0) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 25));
    for (std::vector<std::string> way_out : {std::vector<std::string>{"q"}, {"Escape", "0"}, {"F10"}}) {
        SCOPED_TRACE(way_out[0]);
        ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "☻ Start!!!!"));
        keys({"Enter"});
        ASSERT_NO_FATAL_FAILURE(wait_for("Zoltrane needs a terminal of 80 x 26 or larger;"));
        ASSERT_NO_FATAL_FAILURE(wait_for("this one is 80 x 25."));
        ASSERT_NO_FATAL_FAILURE(wait_for("F10 or q goes back to the menu."));
        const auto typed = std::chrono::steady_clock::now();
        keys(way_out);
        bool back = tmux_wait_until(
            tmux, [](const std::string& s) { return tmux_text(s, 4, 1, 11) == "☻ Start!!!!"; }, 1.0, &screen);
        std::printf("%s to the menu from the size notice: %.3f s\n", way_out[0].c_str(), seconds_since(typed));
        ASSERT_TRUE(back) << "no menu within a second:\n" << screen;
    }
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
    EXPECT_EQ(read_settings(), game.settings);
}

// A pause, then the terminal made too small: one q ends the pause and the match.
TEST_P(CompactBoth, QLeavesAPausedMatchBehindTheNotice) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50));
    ASSERT_NO_FATAL_FAILURE(start_match());
    paused_screen();
    ASSERT_TRUE(tmux_resize(tmux, 80, 24));
    ASSERT_NO_FATAL_FAILURE(wait_for("F10 or q goes back to the menu."));
    keys({"q"});
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
}

TEST_P(CompactBoth, HelpIsReadableInTheCompactView) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, compact_rows));
    ASSERT_NO_FATAL_FAILURE(start_match());
    keys({"F1"});
    bool is_solo = game.program == solo.program;
    // solo's five lines stand by their pairs; duel's twenty-five fill the rows.
    struct Line {
        int row;
        std::string text;
    };
    std::vector<Line> lines;
    if (is_solo)
        lines = {{3, "help"}, {4, "2st worm (green) - arrows"}, {5, "space-pause, f10-exit"},
                 {6, "zoltrane for 1 player - ai vs you"}, {7, "техническая поддержка: http://zoltrane.invalid/"}};
    else
        lines = {{1, "help"}, {2, "1st worm (red) - a, s, d, w"}, {14, "а теперь порусски."},
                 {15, "1й змий (красный) - a, s, d, w"}, {25, "техническая поддержка: http://zoltrane.invalid/"}};
    // The help writes its words over the field and leaves the rest of the row:
    // past a line's end stands a blank or whatever of the field was there, a
    // hard sign or a ball perhaps, never more words.
    for (const Line& line : lines) {
        ASSERT_NO_FATAL_FAILURE(wait_for_at(line.row, 0, line.text));
        int cells = 0;
        for (unsigned char c : line.text) cells += (c & 0xC0) != 0x80;
        std::string after = at(line.row, cells, 1);
        bool field = after == " " || after == "ъ" || static_cast<unsigned char>(after[0]) >= 0xE0;  // blocks, ☻
        EXPECT_TRUE(field) << "row " << line.row << ": " << after;
    }
    keys({"x"});  // the match goes on: those rows are pairs again
    ASSERT_TRUE(tmux_wait_until(tmux, [&](const std::string& s) { return tmux_text(s, lines[0].row, 0, 4) != "help"; },
                                wait_seconds, &screen)) << screen;
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
}

INSTANTIATE_TEST_SUITE_P(SoloAndDuel, CompactBoth, ::testing::Values(&solo, &duel),
                         [](const ::testing::TestParamInfo<const Game*>& info) {
                             return std::string(info.param == &solo ? "solo" : "duel");
                         });

// The walls' columns of a match just begun: ten rows of wall at the top and
// the bottom of the field, light blue; the view's top row at top.
void expect_compact_walls(const TmuxScreen& cells, int top = 0) {
    ASSERT_GE(cells.size(), size_t(top + compact_rows));
    for (int t = 1; t <= 5; ++t) {
        EXPECT_EQ(cells[top + t][35].glyph, " ") << "row " << t;
        EXPECT_EQ(cells[top + t][35].background, light_blue) << "row " << t;
    }
    EXPECT_EQ(background(cells[top + 6][35]), 0);
    EXPECT_EQ(cells[top + 20][40].glyph, "▄") << "page rows 39 and 40";
    EXPECT_EQ(cells[top + 20][40].foreground, light_blue);
    EXPECT_EQ(cells[top + 25][40].glyph, "▀") << "page row 49 alone";
}

// In the middle of the terminal, "paused" in the row below it.
TEST_F(Compact, ViewCompactDrawsCompactInAFullSizeTerminal) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50, " --view compact"));
    const int top = (50 - compact_rows) / 2;
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(top, 56, "http://zoltrane.invalid/"));
    TmuxScreen cells = paused_screen();
    ASSERT_NO_FATAL_FAILURE(expect_compact_walls(cells, top));
    std::vector<std::string> rows = tmux_rows(tmux_capture(tmux));
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows[top + compact_rows], std::string(37, ' ') + "paused");
    for (int row = 0; row < 50; ++row) {
        if (row >= top && row <= top + compact_rows) continue;
        for (int column = 0; column < 80; ++column)
            ASSERT_EQ(cells[row][column].glyph, " ") << "row " << row << " column " << column;
    }
    keys({"x", "F10"});
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
}

// Dark grey walls nine rows long on a field filling with yellow hard signs at
// full speed: where a wall's last row meets a sign two bright colours share a
// terminal cell, and on a terminal of 8 colours every half still shows.
TEST_F(Compact, AnEightColourTerminalShowsEveryHalf) {
    const char dark_walls[] = "0\r\n4\r\n2\r\n15\r\n14\r\n8\r\n1001\r\n4000\r\n0\r\n9\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50, "", dark_walls, "TERM=screen "));
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:03"));
    TmuxScreen full = paused_screen();
    ASSERT_GE(full.size(), 50u);
    int wall_over_sign = 0;
    for (int column = 35; column <= 44; ++column)
        wall_over_sign += full[9][column].glyph == "█" && full[10][column].glyph == "ъ";
    ASSERT_GT(wall_over_sign, 0) << "no wall above a sign to try\n" << tmux_capture(tmux);

    ASSERT_TRUE(tmux_resize(tmux, 80, compact_rows));
    TmuxScreen compact;
    bool drawn = tmux_wait_until_styled(
        tmux, [&](const TmuxScreen& s) { return compact_mismatch_8(full, s).empty(); }, wait_seconds, &compact);
    EXPECT_TRUE(drawn) << compact_mismatch_8(full, compact) << "\n" << tmux_capture(tmux);
    keys({"x", "F10"});
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
}

TEST_F(Compact, ViewFullShowsTheNoticeUntil80By50) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, compact_rows, " --view=full"));
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for("Zoltrane needs a terminal of 80 x 50;"));
    ASSERT_NO_FATAL_FAILURE(wait_for("this one is 80 x 26."));
    ASSERT_NO_FATAL_FAILURE(wait_for("F10 or q goes back to the menu."));
    ASSERT_TRUE(tmux_resize(tmux, 80, 50));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(1, 35, "██████████"));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(49, 35, "██████████"));
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
}

TEST_F(Compact, WithoutUtf8TheNoticeSaysWhyThereIsNoCompactView) {
    write_settings(game.settings);
    ASSERT_TRUE(tmux_start(tmux, "LC_ALL=C LANG=C env -u HOME -u XDG_CONFIG_HOME " + program + "; echo $? > exit_status",
                           80, compact_rows, folder));
    ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for("Zoltrane needs a terminal of 80 x 50;"));
    ASSERT_NO_FATAL_FAILURE(wait_for("The compact view needs block characters: a UTF-8 locale."));
    keys({"q"});
    ASSERT_NO_FATAL_FAILURE(wait_for_at(4, 1, "@ Start!!!!"));  // the face's ASCII stand-in
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

TEST_F(Compact, ABogusViewExits64WithAMessage) {
    ASSERT_NO_FATAL_FAILURE(start_sized(80, 50, " --view bogus 2>&1"));
    int status = -1;
    ASSERT_TRUE(wait_exit(status)) << tmux_capture(tmux);
    EXPECT_EQ(status, 64);
    ASSERT_NO_FATAL_FAILURE(wait_for("solo: --view takes auto, compact or full, not \"bogus\""));
}

TEST_F(Compact, GameOverAndWhatFollowsAreReadableInAReplay) {
    // A recording of eight active balls played to a frag limit: "game over!!!!"
    // stands on page row 24 for a long minute until the recorded Enter.
    ASSERT_NO_FATAL_FAILURE(start_sized(80, compact_rows, std::string(" --replay ") + RECORDINGS_DIR "/solo-frag-limit.zrec"));
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 56, "http://zoltrane.invalid/"));
    bool shown = tmux_wait_for_cells(tmux, 12, 29, "game over!!!!", 15, &screen);
    ASSERT_TRUE(shown) << screen;
    TmuxScreen cells = tmux_screen(tmux);
    EXPECT_EQ(cells[12][29].foreground, 7) << "in its own colours, light grey";
    keys({"q"});
    int status = -1;
    ASSERT_TRUE(wait_exit(status)) << tmux_capture(tmux);
    EXPECT_EQ(status, 0);
}

// A run recorded at 80 x 50 with a pause held two seconds; its replay at
// 80 x 26 shows the paused field compact, as the rule draws the recorded one.
TEST_F(Compact, ARecordingMadeFullReplaysCompact) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50, " --record run.zrec"));
    ASSERT_NO_FATAL_FAILURE(start_match());
    nap(0.8);
    TmuxScreen full = paused_screen();
    nap(2);
    keys({"x"});
    nap(0.3);
    keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
    tmux_stop(tmux);
    std::remove(path("exit_status").c_str());

    ASSERT_NO_FATAL_FAILURE(start_sized(80, compact_rows, " --replay run.zrec"));
    TmuxScreen compact;
    bool drawn = tmux_wait_until_styled(
        tmux, [&](const TmuxScreen& s) { return compact_mismatch(full, s).empty(); }, 10, &compact);
    EXPECT_TRUE(drawn) << compact_mismatch(full, compact) << "\n" << tmux_capture(tmux);
    keys({"q"});
    int status = -1;
    EXPECT_TRUE(wait_exit(status));
    std::remove(path("run.zrec").c_str());
}

TEST_F(Compact, TheTitleSaysWhatTheProgramDoesAndGoesBackAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50));
    EXPECT_TRUE(wait_for_title("solo: menu")) << title();
    ASSERT_NO_FATAL_FAILURE(start_match());
    ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 16, "  0:01"));
    EXPECT_TRUE(wait_for_title("solo: match 0:01, 0 :: 0")) << title();
    keys({"Space"});
    EXPECT_TRUE(wait_for_title("solo: paused")) << title();
    keys({"x"});
    EXPECT_TRUE(wait_for_title("solo: match ")) << title();
    keys({"F10"});
    EXPECT_TRUE(wait_for_title("solo: menu")) << title();
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
    EXPECT_EQ(title(), title_before);
}

TEST_F(Compact, TheTitleSaysTheComputerThinksAndTheReplaysPace) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50, " --record run.zrec", deep_settings));
    keys({"Enter"});
    EXPECT_TRUE(wait_for_title("solo: computer thinking (depth 12)", 3)) << title();
    keys({"F10"});
    EXPECT_TRUE(wait_for_title("solo: menu")) << title();
    for (const char* key : {"Down", "Up"}) {  // the replay waits as long in the menu
        nap(2);
        keys({key});
    }
    nap(2);
    ASSERT_NO_FATAL_FAILURE(back_to_menu_and_quit());
    EXPECT_EQ(title(), title_before);
    tmux_stop(tmux);
    std::remove(path("exit_status").c_str());

    ASSERT_NO_FATAL_FAILURE(start_sized(80, 50, " --replay run.zrec"));
    EXPECT_TRUE(wait_for_title("solo: replay 1x")) << title();
    keys({"+"});
    EXPECT_TRUE(wait_for_title("solo: replay 2x")) << title();
    keys({"Space"});
    EXPECT_TRUE(wait_for_title("solo: replay paused")) << title();
    keys({"q"});
    int status = -1;
    ASSERT_TRUE(wait_exit(status));
    EXPECT_EQ(title(), title_before);
    std::remove(path("run.zrec").c_str());
}

TEST_F(Compact, AnEndingSignalGivesTheTitleBack) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 50));
    ASSERT_NO_FATAL_FAILURE(start_match());
    EXPECT_TRUE(wait_for_title("solo: match ")) << title();
    int pid = program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(wait_exit(status)) << tmux_capture(tmux);
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(title(), title_before);
}

// While the computer thinks deep, the notice's way out ends the match at once.
TEST_F(Compact, QBehindTheNoticeEndsADeepSearch) {
    ASSERT_NO_FATAL_FAILURE(start_in_menu_sized(80, 25, "", deep_settings));
    keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(wait_for("F10 or q goes back to the menu."));
    nap(0.3);
    const auto typed = std::chrono::steady_clock::now();
    keys({"q"});
    bool back = tmux_wait_until(
        tmux, [](const std::string& s) { return tmux_text(s, 4, 1, 11) == "☻ Start!!!!"; }, 1.0, &screen);
    std::printf("q to the menu from the notice during a depth-12 search: %.3f s\n", seconds_since(typed));
    ASSERT_TRUE(back) << screen;
    ASSERT_NO_FATAL_FAILURE(quit_from_menu_top());
}

}  // namespace
