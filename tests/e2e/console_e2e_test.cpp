// The terminal console end to end: the demo program in a tmux pane, its page and
// colours, key codes, too small a terminal, and the terminal given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <thread>
#include "tests/e2e/tmux.h"

constexpr double wait_seconds = 5;
static const std::string demo = CONSOLE_DEMO_PROGRAM;
static const std::string page_glyphs = "☻█ъ║╗╝╚╔═Ж";
static const std::string match_title = "Zoltrane console demo";
static const std::string menu_title = "menu mode                              R";

class Demo : public ::testing::Test {
protected:
    TmuxSession tmux;
    std::string screen;
    int checks = 0;

    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }

    // Runs the demo as the pane's program, after an environment prefix.
    // The page's last cell is a block, or its stand-in without UTF-8.
    void start(const std::string& prefix = "", const std::string& last_cell = "█") {
        ASSERT_TRUE(tmux_start(tmux, prefix + demo));
        ASSERT_NO_FATAL_FAILURE(wait_for_page(match_title, 49, 79, last_cell));
    }

    // A shell in the pane, its terminal modes noted, then the demo started from it.
    void start_from_shell() {
        ASSERT_TRUE(tmux_start(tmux, "env PS1='zt-prompt> ' /bin/sh"));
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        type_line("ulimit -c 0; modes=$(stty -g); " + demo);  // no core files from the crashes
        ASSERT_NO_FATAL_FAILURE(wait_for_match_page());
    }

    // The page is drawn from the top down: its first row and the last cell
    // drawn tell that a whole showing has arrived.
    void wait_for_page(const std::string& first_row, int last_row, int last_column, const std::string& last_cell) {
        ASSERT_TRUE(tmux_wait_until(
            tmux,
            [&](const std::string& s) {
                return tmux_text(s, 0, 0, static_cast<int>(first_row.size())) == first_row &&
                       tmux_text(s, last_row, last_column, 1) == last_cell;
            },
            wait_seconds, &screen)) << "no whole page in\n" << screen;
    }
    void wait_for_match_page() { wait_for_page(match_title, 49, 79, "█"); }
    void wait_for_menu_page() { wait_for_page(menu_title, 24, 0, "X"); }

    void type_line(const std::string& line) {
        ASSERT_TRUE(tmux_type(tmux, line));
        ASSERT_TRUE(tmux_send_keys(tmux, {"Enter"}));
    }

    void wait_for_row(const std::string& line) {
        ASSERT_TRUE(tmux_wait_for_row(tmux, line, wait_seconds, &screen)) << "no row \"" << line << "\" in\n" << screen;
    }
    // A row of the size notice, which stands in the middle of the terminal.
    void wait_for_notice_row(const std::string& line) {
        ASSERT_TRUE(tmux_wait_until(
            tmux,
            [&](const std::string& s) {
                for (const std::string& row : tmux_rows(s)) {
                    size_t first = row.find_first_not_of(' '), last = row.find_last_not_of(' ');
                    if (first != std::string::npos && row.substr(first, last - first + 1) == line) return true;
                }
                return false;
            },
            wait_seconds, &screen))
            << "no row \"" << line << "\" in\n" << screen;
    }

    // Keys typed before the shell is back would go to the demo, or show beside the prompt.
    void wait_for_prompt() {
        ASSERT_TRUE(tmux_wait_for_last_row(tmux, "zt-prompt>", wait_seconds, &screen)) << "no prompt in\n" << screen;
    }

    // The shell is back with the terminal as it was before the demo.
    void expect_terminal_given_back(int status) {
        std::string check = std::to_string(++checks);  // each answer new on the screen
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        type_line("echo status " + check + " $?");
        wait_for_row("status " + check + " " + std::to_string(status));
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        type_line("[ \"$(stty -g)\" = \"$modes\" ] && echo same modes " + check);
        wait_for_row("same modes " + check);
        ASSERT_NO_FATAL_FAILURE(wait_for_prompt());
        EXPECT_EQ(tmux_format(tmux, "#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"), "0 1 0");
    }

    std::string text(int row, int column, int count) const { return tmux_text(screen, row, column, count); }

    int number_after(const std::string& label, int row) const {
        std::string line = text(row, 0, 40);
        return line.compare(0, label.size(), label) == 0 ? std::atoi(line.c_str() + label.size()) : -1;
    }
};

TEST_F(Demo, PageAtTheTopLeftOneCellPerCell) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::vector<std::string> rows = tmux_rows(screen);
    ASSERT_EQ(rows.size(), 50u) << screen;
    EXPECT_EQ(text(0, 0, 22), "Zoltrane console demo ");
    EXPECT_EQ(text(0, 79, 1), "E");
    EXPECT_EQ(text(2, 0, 11), page_glyphs + " ");
    EXPECT_EQ(text(3, 0, 17), "Жъ█ number:   -42");
    EXPECT_EQ(text(5, 0, 10), "random 79 ");  // the draw just below 1.0
    EXPECT_EQ(text(49, 0, 1), "L");
    EXPECT_EQ(text(49, 79, 1), "█");  // the bottom-right cell is drawn

    int clock = number_after("clock ", 4);
    time_t now = std::time(nullptr);
    tm local;
    localtime_r(&now, &local);
    int since_midnight = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    EXPECT_LE(((since_midnight - clock) % 86400 + 86400) % 86400, 5) << "clock " << clock;

    // The page keeps being shown while the demo waits for frames.
    ASSERT_TRUE(tmux_wait_until(
        tmux, [&](const std::string& s) { screen = s; return number_after("frame ", 6) >= 5; }, wait_seconds));
}

struct CellColour {
    int column, row;
    int foreground, background;
    bool bold;
};

static void expect_colours(const TmuxScreen& cells, const std::vector<CellColour>& expected) {
    ASSERT_GE(cells.size(), 50u);
    for (const CellColour& e : expected) {
        const TmuxCell& cell = cells[e.row][e.column];
        SCOPED_TRACE("cell " + std::to_string(e.column) + "," + std::to_string(e.row) + " " + cell.glyph);
        EXPECT_EQ(cell.foreground, e.foreground);
        EXPECT_EQ(cell.background, e.background);
        EXPECT_EQ(cell.bold, e.bold);
        EXPECT_FALSE(cell.blink);
    }
}

// PC blue is the terminal's colour 4 and PC red its 1; bit 15 is a bright background.
TEST_F(Demo, SixteenPcColoursAndBrightBackground) {
    ASSERT_NO_FATAL_FAILURE(start());
    expect_colours(tmux_screen(tmux), {
        {0, 0, 7, 0, false},    // the normal attribute
        {0, 2, 11, 0, false},   // yellow
        {1, 2, 1, 0, false},    // red
        {2, 2, 4, 0, false},    // blue
        {3, 2, 15, 4, false},   // white on blue
        {8, 2, 15, 4, false},
        {9, 2, 11, 9, false},   // yellow on bright red
        {0, 3, 10, 0, false},   // text colour 10, light green
        {79, 49, 10, 2, false},
    });
}

// All 256 attributes at once: more colour pairs than 255, so the extended ones.
TEST_F(Demo, EveryAttributeHasItsColours) {
    static const int terminal_colour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    ASSERT_NO_FATAL_FAILURE(start());
    std::vector<CellColour> palette;
    for (int attribute = 0; attribute < 256; ++attribute)
        palette.push_back({attribute % 16, 12 + attribute / 16, terminal_colour[attribute & 15],
                           terminal_colour[attribute >> 4], false});
    expect_colours(tmux_screen(tmux), palette);
}

TEST_F(Demo, EightColourTerminalShowsBrightAsBold) {
    ASSERT_NO_FATAL_FAILURE(start("TERM=screen "));
    expect_colours(tmux_screen(tmux), {
        {0, 0, 7, 0, false},
        {0, 2, 3, 0, true},
        {1, 2, 1, 0, false},
        {3, 2, 7, 4, true},
        {9, 2, 3, 1, true},  // the bright background falls back to red
    });
}

TEST_F(Demo, AsciiStandInsWithoutUtf8) {
    ASSERT_NO_FATAL_FAILURE(start("LC_ALL=C ", "#"));
    EXPECT_EQ(text(2, 0, 11), "@#b|++++-Z ");
    EXPECT_EQ(text(3, 0, 17), "Zb# number:   -42");
}

TEST_F(Demo, TooSmallTerminalShowsNoticeUntilLargeEnough) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(tmux_resize(tmux, 60, 20));
    wait_for_notice_row("Zoltrane needs a terminal of 80 x 26 or larger;");
    wait_for_notice_row("this one is 60 x 20.");
    EXPECT_EQ(screen.find("Zoltrane console demo"), std::string::npos) << screen;
    // Narrower, its lines break between words, never inside a size.
    ASSERT_TRUE(tmux_resize(tmux, 30, 20));
    wait_for_notice_row("this one is 30 x 20.");
    for (const char* row : {"Zoltrane needs a terminal of", "80 x 26 or larger;", "F10 or q goes back to the", "menu."})
        wait_for_notice_row(row);
    ASSERT_TRUE(tmux_resize(tmux, 80, 50));
    ASSERT_NO_FATAL_FAILURE(wait_for_match_page());
    EXPECT_EQ(text(2, 0, 10), page_glyphs);
    EXPECT_EQ(text(49, 79, 1), "█");
    EXPECT_EQ(screen.find("needs a terminal"), std::string::npos) << screen;

    // The menu's 40 x 25 page fits 24 rows: its last row is never needed.
    ASSERT_TRUE(tmux_send_keys(tmux, {"m"}));
    ASSERT_NO_FATAL_FAILURE(wait_for_menu_page());
    // The match page's rows below may still be on show until the menu's last rows arrive.
    EXPECT_TRUE(tmux_wait_until(
        tmux, [](const std::string& s) { return tmux_text(s, 23, 0, 2) == "B " && tmux_text(s, 24, 0, 2) == "X "; },
        wait_seconds, &screen)) << screen;
    ASSERT_TRUE(tmux_resize(tmux, 80, 24));
    ASSERT_TRUE(tmux_wait_until(
        tmux, [](const std::string& s) { return tmux_rows(s).size() == 24 && tmux_text(s, 23, 0, 1) == "B"; },
        wait_seconds, &screen)) << screen;
    EXPECT_EQ(text(0, 0, 41), menu_title + " ");
    ASSERT_TRUE(tmux_resize(tmux, 39, 30));
    wait_for_notice_row("Zoltrane needs a terminal of 40 x 24;");
    wait_for_notice_row("this one is 39 x 30.");
    ASSERT_TRUE(tmux_resize(tmux, 12, 30));
    wait_for_notice_row("12 x 30.");
    for (const char* row : {"Zoltrane", "needs a", "terminal of", "40 x 24;", "this one is"}) wait_for_notice_row(row);
}

struct KeyCase {
    std::vector<std::string> keys;  // tmux key names
    const char* literal;            // or text typed as it stands
    const char* codes;              // what the demo read
};

static const KeyCase key_cases[] = {
    {{"Up"}, nullptr, "0 72"},
    {{"Down"}, nullptr, "0 80"},
    {{"Left"}, nullptr, "0 75"},
    {{"Right"}, nullptr, "0 77"},
    {{"F1"}, nullptr, "0 59"},
    {{"F10"}, nullptr, "0 68"},
    {{"Escape", "1"}, nullptr, "0 59"},
    {{"Escape", "0"}, nullptr, "0 68"},
    {{"Escape"}, nullptr, "27"},
    {{"Enter"}, nullptr, "13"},
    {{"C-j"}, nullptr, "13"},
    {{"BSpace"}, nullptr, "8"},
    {{"C-h"}, nullptr, "8"},
    {{"C-s", "C-q"}, nullptr, "19 17"},  // no flow control
    {{}, "x5", "120 53"},
    {{}, "жЖъ", "166 134 234"},
    // What a terminal may send that is no key: nothing, then the x after it.
    {{"C-Space", "x"}, nullptr, "120"},
    {{}, "\x1b[<0;10;10Mx", "120"},  // a mouse report
    {{}, "\x1b[M !!x", "120"},       // one in the older form
    {{}, "\x1b[2;99Px", "120"},      // a sequence nobody knows
    {{}, "\x1bO~x", "120"},
    {{}, "\x1b[5@x", "120"},   // a final byte of its own
    {{}, "\x1b[0 qx", "120"},  // an intermediate byte
    // Other terminals' encodings: the linux console's F1, xterm's Shift-Up and Ctrl-F10.
    {{}, "\x1b[[A", "0 59"},
    {{}, "\x1b[1;2A", "0 72"},
    {{}, "\x1b[21;5~", "0 103"},
};

// A person's Escape then a key, 300 ms apart.
struct LateKeyCase {
    const char* key;
    const char* codes;
};

static const LateKeyCase late_key_cases[] = {
    {"1", "0 59"},
    {"0", "0 68"},
    {"x", "27 120"},
    {"Left", "27 0 75"},
    {"Escape", "27 27"},  // and the second Escape held in turn, given after its second
};

// Each key, in match mode (polling between frames) and in the menu (blocking).
TEST_F(Demo, KeysBecomePcCodes) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char* mode : {"match", "menu"}) {
        if (std::string(mode) == "menu") {
            ASSERT_TRUE(tmux_send_keys(tmux, {"m"}));
            ASSERT_NO_FATAL_FAILURE(wait_for_menu_page());
        }
        for (const KeyCase& k : key_cases) {
            SCOPED_TRACE(std::string(mode) + " mode, codes " + k.codes);
            ASSERT_TRUE(tmux_send_keys(tmux, {"c"}));
            ASSERT_NO_FATAL_FAILURE(wait_for_row("keys:"));
            ASSERT_TRUE(k.literal ? tmux_type(tmux, k.literal) : tmux_send_keys(tmux, k.keys));
            ASSERT_NO_FATAL_FAILURE(wait_for_row(std::string("keys: ") + k.codes));
        }
    }
}

static double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Escape then 1 or 0 within a second is F1 or F10, in a match and in the menu;
// a lone Escape is 27, given when its second is up or the next key comes.
TEST_F(Demo, EscapeWaitsASecondForItsDigit) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char* mode : {"match", "menu"}) {
        if (std::string(mode) == "menu") {
            ASSERT_TRUE(tmux_send_keys(tmux, {"m"}));
            ASSERT_NO_FATAL_FAILURE(wait_for_menu_page());
        }
        for (const LateKeyCase& k : late_key_cases) {
            SCOPED_TRACE(std::string(mode) + " mode, Escape then " + k.key);
            ASSERT_TRUE(tmux_send_keys(tmux, {"c"}));
            ASSERT_NO_FATAL_FAILURE(wait_for_row("keys:"));
            ASSERT_TRUE(tmux_send_keys(tmux, {"Escape"}));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a person's pace
            ASSERT_TRUE(tmux_send_keys(tmux, {k.key}));
            ASSERT_NO_FATAL_FAILURE(wait_for_row(std::string("keys: ") + k.codes));
        }
        SCOPED_TRACE(std::string(mode) + " mode, a lone Escape");
        ASSERT_TRUE(tmux_send_keys(tmux, {"c"}));
        ASSERT_NO_FATAL_FAILURE(wait_for_row("keys:"));
        auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(tmux_send_keys(tmux, {"Escape"}));
        ASSERT_NO_FATAL_FAILURE(wait_for_row("keys: 27"));
        double taken = seconds_since(sent);
        std::printf("%s: a lone Escape came after %.2f s\n", mode, taken);
        EXPECT_GE(taken, 0.95);
        EXPECT_LT(taken, 1.6);
        ASSERT_TRUE(tmux_send_keys(tmux, {"1"}));  // after the second: a plain digit
        ASSERT_NO_FATAL_FAILURE(wait_for_row("keys: 27 49"));
    }
}

// A fault ends the demo by SIGSEGV, or under AddressSanitizer by its report.
#if defined(__SANITIZE_ADDRESS__)
constexpr int fault_status = 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int fault_status = 1;
#else
constexpr int fault_status = 128 + SIGSEGV;
#endif
#else
constexpr int fault_status = 128 + SIGSEGV;
#endif

struct WayOut {
    const char* name;
    const char* key;  // sent to the demo, or
    int signal;       // sent to its process
    int status;       // what the shell reports
    const char* last_words;  // a pattern for a row it leaves on the screen
};

static const WayOut ways_out[] = {
    {"quit", "q", 0, 0, "demo finished"},
    {"fatal error", "f", 0, 2, "Runtime error 002 at tests/e2e/console_demo\\.cpp:[0-9]+\\."},
    {"interrupt key", "C-c", 0, 128 + SIGINT, nullptr},
    {"terminate", nullptr, SIGTERM, 128 + SIGTERM, nullptr},
    {"hang-up", nullptr, SIGHUP, 128 + SIGHUP, nullptr},
    {"a fault", "%", 0, fault_status, nullptr},
    {"the stack run out", "&", 0, fault_status, nullptr},
    {"abort", "^", 0, 128 + SIGABRT, nullptr},
};

TEST_F(Demo, TerminalGivenBackOnEveryWayOut) {
    for (const WayOut& way : ways_out) {
        SCOPED_TRACE(way.name);
        ASSERT_NO_FATAL_FAILURE(start_from_shell());
        if (way.key) {
            ASSERT_TRUE(tmux_send_keys(tmux, {way.key}));
        } else {
            int pid = number_after("pid ", 7);
            ASSERT_GT(pid, 0) << screen;
            ASSERT_EQ(kill(pid, way.signal), 0);
        }
        if (way.last_words) {
            std::regex words(way.last_words);
            ASSERT_TRUE(tmux_wait_until(
                tmux,
                [&](const std::string& s) {
                    for (const std::string& row : tmux_rows(s))
                        if (std::regex_match(row, words)) return true;
                    return false;
                },
                wait_seconds, &screen)) << screen;
        }
        ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back(way.status));
        tmux_stop(tmux);
    }
}

// Ctrl-Z gives the terminal back; fg takes it again and redraws the whole page
// at the size the terminal has now, even while the menu waits for a key.
TEST_F(Demo, SuspendAndResume) {
    ASSERT_NO_FATAL_FAILURE(start_from_shell());
    ASSERT_TRUE(tmux_send_keys(tmux, {"m"}));
    ASSERT_NO_FATAL_FAILURE(wait_for_menu_page());
    ASSERT_TRUE(tmux_send_keys(tmux, {"C-z"}));
    ASSERT_TRUE(tmux_wait_for_text(tmux, "Stopped", wait_seconds, &screen)) << screen;
    ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back(128 + SIGTSTP));

    ASSERT_TRUE(tmux_resize(tmux, 39, 30));
    type_line("fg");
    ASSERT_NO_FATAL_FAILURE(wait_for_notice_row("this one is 39 x 30."));
    ASSERT_TRUE(tmux_send_keys(tmux, {"C-z"}));  // the notice too comes back after a suspend
    ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back(128 + SIGTSTP));
    type_line("clear; fg");
    ASSERT_NO_FATAL_FAILURE(wait_for_notice_row("this one is 39 x 30."));
    ASSERT_TRUE(tmux_resize(tmux, 80, 50));
    ASSERT_NO_FATAL_FAILURE(wait_for_menu_page());
    EXPECT_EQ(text(24, 0, 1), "X");
    EXPECT_EQ(tmux_format(tmux, "#{alternate_on} #{cursor_flag}"), "1 0");

    ASSERT_TRUE(tmux_send_keys(tmux, {"x"}));
    ASSERT_NO_FATAL_FAILURE(wait_for_row("keys: 120"));
    ASSERT_TRUE(tmux_send_keys(tmux, {"q"}));
    ASSERT_NO_FATAL_FAILURE(wait_for_row("demo finished"));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_given_back(0));
}
