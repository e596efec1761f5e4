// Tests of the settings file: the number rule, reading a table of hand-made
// files, the normal form written back, and failures that must keep the old file.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include "scripted/scripted.h"
#include "frontend/settings.h"
#include "tests/frontend/support.h"

namespace fs = std::filesystem;

// 15 lines of CR LF text from numbers written as they stand.
static std::string lines(std::initializer_list<const char*> values, const char* end = "\r\n") {
    // The line end follows the last value too, so {"1", "2"} becomes "1\r\n2\r\n". A case that
    // needs a file without a final line end has to spell its text out instead.
    std::string text;
    for (const char* v : values) text += std::string(v) + end;
    return text;
}

// Binary mode keeps CR and LF as stored, which matters because the tests compare whole files byte
// for byte. A file that can't be opened comes back as an empty string rather than as an error.
static std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller reads it. An existing file is replaced, not appended to.
static void spill(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One value per line in the form write_settings produces. It must stay in step with normal_held:
// text line n pairs with element n - 1 there.
static const char* const normal_text =
    "1\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n12\r\n0\r\n10\r\n3\r\n1\r\n-5\r\n50\r\n4\r\n";
static const Held normal_held = {1 << 12, 4 << 8, 2 << 8, 15 << 8, 14 << 8, 9 << 8, 10, 12,
                                 0, 10, 3, 1, -5, 50, 4};

// Gives each test its own empty directory and a cleared global settings record, the one
// read_settings fills and write_settings writes out. Tests can therefore reuse names such as
// gamma.zt1 without seeing each other's files.
class SettingsFile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        script_reset();
        std::string pattern = (fs::temp_directory_path() / "zt-settings-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer itself, so dir may be taken from pattern
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        settings = Settings{};
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string at(const char* name) const { return (dir / name).string(); }
    // The directory iterator promises no order, so a test that expects more than one name has to
    // sort the result first.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename());
        return found;
    }
    // Runs one read or write and returns the fatal error it ended with (0 for none).
    template <typename Call> static FatalExit outcome(Call call) {
        // Fatal errors reach the tests as a thrown FatalExit, which is turned into a value here so
        // that a test can go on to inspect the files and settings left behind. An exception of
        // another type passes through and fails the test.
        try {
            call();
        } catch (const FatalExit& exit) {
            return exit;
        }
        return {0, "", ""};
    }
};

TEST(ParseInteger, TakesOneTokenInTheFileForms) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0}, {"42", true, 42}, {"+42", true, 42}, {"-42", true, -42},
        {"007", true, 7}, {"-0", true, 0},
        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
        {"$1F", true, 31}, {"$ff", true, 255}, {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT32_MIN}, {"$000000001", true, 1},
        {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
        {"$100000000", false, 0}, {"", false, 0}, {"+", false, 0}, {"-", false, 0},
        {"$", false, 0}, {"-$5", false, 0}, {"+$5", false, 0}, {"$-5", false, 0},
        {"$G", false, 0}, {"12x", false, 0}, {"1.5", false, 0}, {"abc", false, 0},
        {"--1", false, 0}, {"1-", false, 0}, {"0x10", false, 0}, {"\xEF\xBC\x91", false, 0},
    };
    for (const Case& c : cases) {
        // 12345 is a marker: a rejected token must leave the caller's variable untouched, so after
        // a failure the marker must still be there.
        int32_t value = 12345;
        std::string text = c.text;
        EXPECT_EQ(parse_integer(text.data(), int(text.size()), value), c.ok) << '"' << c.text << '"';
        // Hex tokens are taken as 32-bit patterns, so $FFFFFFFF gives -1, while decimal 2147483648
        // is refused as out of range. Leading zeros don't count against the size: $000000001 has
        // nine digits and is still 1.
        EXPECT_EQ(value, c.ok ? c.value : 12345) << '"' << c.text << '"';
    }
}

TEST(ParseInteger, StopsAtTheGivenLength) {
    int32_t value = 0;
    EXPECT_TRUE(parse_integer("123x", 3, value));
    EXPECT_EQ(value, 123);
    // Length 0 is an empty token and fails even though digits stand at the pointer: the length
    // alone decides where the token ends.
    EXPECT_FALSE(parse_integer("123", 0, value));
}

TEST_F(SettingsFile, ReadsEachCaseOfTheTable) {
    // Elements left out of expected are 0. The seventh is the speed, which has a minimum of 1, so
    // most short files still list a 1 there.
    struct Case {
        const char* name;
        std::string text;
        int line_count;
        Held expected;
    };
    const char* one_to_15[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};
    std::string lf_only, cr_only;
    // The comma makes both appends one statement, so each pass of the loop extends both texts.
    for (const char* v : one_to_15) lf_only += std::string(v) + "\n", cr_only += std::string(v) + "\r";
    // Elements 9 and 12 are true-or-false options, so the numbers 9 and 12 in the file are both
    // held as 1.
    const Held one_to_15_held = {1 << 12, 2 << 8, 3 << 8, 4 << 8, 5 << 8, 6 << 8, 7, 8, 1, 10, 11, 1, 13, 14, 15};
    const Case cases[] = {
        {"normal form", normal_text, 15, normal_held},
        {"two numbers on a line", "1 7 8\r\n2\r\n3\r\n", 15, {1 << 12, 2 << 8, 3 << 8, 0, 0, 0, 1}},
        {"empty lines and blanks", "\r\n\r\n  \t 1\r\n\r\n\r\n   2 \r\n\t3\r\n", 15, {1 << 12, 2 << 8, 3 << 8, 0, 0, 0, 1}},
        {"LF line ends", lf_only, 15, one_to_15_held},
        {"lone CR line ends", cr_only, 15, one_to_15_held},
        {"LF CR pairs", "1\n\r2\n\r3\n\r", 15, {1 << 12, 2 << 8, 3 << 8, 0, 0, 0, 1}},
        {"no line end at the end", "1\r\n2", 15, {1 << 12, 2 << 8, 0, 0, 0, 0, 1}},
        {"empty file", "", 15, {0, 0, 0, 0, 0, 0, 1}},  // the slowest speed, never unpaced
        {"only blanks", " \r\n\t\r\n", 15, {0, 0, 0, 0, 0, 0, 1}},
        {"10 lines", lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), 15,
         {1 << 12, 2 << 8, 3 << 8, 4 << 8, 5 << 8, 6 << 8, 7, 8, 1, 10}},
        {"26 ends every value", "1\r\n2\r\n\x1a\r\n3\r\n4\r\n", 15, {1 << 12, 2 << 8, 0, 0, 0, 0, 1}},
        {"26 right after a number", "1\x1a\r\n2\r\n", 15, {1 << 12, 0, 0, 0, 0, 0, 1}},
        {"26 in the discarded rest", "1 x\x1a\r\n2\r\n", 15, {1 << 12, 0, 0, 0, 0, 0, 1}},
        {"26 hides a bad token", "1\r\n\x1a" "bad\r\n", 15, {1 << 12, 0, 0, 0, 0, 0, 1}},
        {"NUL is a blank", std::string("1\r\n\0\0 2\r\n", 9), 15, {1 << 12, 2 << 8, 0, 0, 0, 0, 1}},
        {"2 on line 9 is true", lines({"0", "0", "0", "0", "0", "0", "0", "0", "2", "0", "0", "-7"}), 15,
         {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}},
        {"low 16 bits, frag limit whole",
         lines({"0", "0", "0", "0", "0", "0", "65541", "40000", "0", "-65536", "0", "0", "-1", "65541", "65539"}), 15,
         {0, 0, 0, 0, 0, 0, 5, -25536, 0, 0, 0, 0, -1, 65541, 3}},
        {"hex values", lines({"$1", "$C", "$0a", "0", "0", "0", "$10", "0", "0", "0", "0", "0", "0", "$FFFFFFFF"}), 15,
         {1 << 12, 12 << 8, 10 << 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, -1}},
        {"colours keep their low bits", lines({"17", "300", "-1", "256", "0", "0"}), 15,
         {1 << 12, 44 << 8, 0xFF00, 0, 0, 0, 1}},
        {"signs", lines({"+3", "-0", "0", "0", "0", "0", "-10", "+20"}), 15, {3 << 12, 0, 0, 0, 0, 0, 1, 20}},
        {"clamped high",
         lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "60", "40", "0", "0", "0", "25"}), 15,
         {0, 0, 0, 0, 0, 0, 1, 0, 0, 49, 32, 0, 0, 0, 20}},
        {"clamped low", lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "-5", "-3", "0", "0", "0", "-1"}), 15,
         {0, 0, 0, 0, 0, 0, 1, 0, 0, -5, 0, 0, 0, 0, 0}},
        {"limits just inside", lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "49", "32", "0", "0", "0", "20"}), 15,
         {0, 0, 0, 0, 0, 0, 1, 0, 0, 49, 32, 0, 0, 0, 20}},
        {"a 16-bit wrap clamped", lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "65576"}), 15,
         {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 32}},
        {"14 lines leave the 15th unread", normal_text, 14,
         {1 << 12, 4 << 8, 2 << 8, 15 << 8, 14 << 8, 9 << 8, 10, 12, 0, 10, 3, 1, -5, 50, 0}},
        {"14 lines ignore a bad 15th", lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "9", "x"}),
         14, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9}},
        {"speed kept to 1..1001", lines({"0", "0", "0", "0", "0", "0", "-5"}), 15, {0, 0, 0, 0, 0, 0, 1}},
        {"speed just inside", lines({"0", "0", "0", "0", "0", "0", "1001"}), 15, {0, 0, 0, 0, 0, 0, 1001}},
        {"speed above", lines({"0", "0", "0", "0", "0", "0", "1002"}), 15, {0, 0, 0, 0, 0, 0, 1001}},
        {"speed 0 after a 16-bit wrap", lines({"0", "0", "0", "0", "0", "0", "65536"}), 15, {0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        spill(dir / "gamma.zt1", c.text);
        settings.speed = 999;  // stale values must not survive a read
        FatalExit exit = outcome([&] { read_settings(at("gamma.zt1").c_str(), c.line_count); });
        // The exit code is checked before the values, so a case refused by mistake shows its error
        // report and not just a mismatch in the record.
        EXPECT_EQ(exit.code, 0) << c.name << ": " << exit.report;
        EXPECT_EQ(held(settings), c.expected) << c.name;
    }
}

TEST_F(SettingsFile, BadNumbersEndTheProgramWith106) {
    const std::string bad_tokens[] = {"abc", "12x", "+", "-", "$", "$G", "-$5", "1.5", "1,5",
                                      "2147483648", "-2147483649", "$100000000", "\xFF"};
    for (const std::string& token : bad_tokens) {
        for (int line : {1, 15}) {
            std::string text;
            for (int i = 1; i <= 15; ++i) text += (i == line ? token : "1") + "\r\n";
            spill(dir / "gamma.zt1", text);
            settings = Settings{};
            settings.speed = 77;
            FatalExit exit = outcome([&] { read_settings(at("gamma.zt1").c_str(), 15); });
            EXPECT_EQ(exit.code, error_invalid_numeric) << token << " on line " << line;
            // rfind with start 0 can match only at the beginning, so this is a prefix test. The
            // prefix stops at the colon, which leaves the rest of the report free to change.
            EXPECT_EQ(exit.report.rfind("Runtime error 106 at frontend/settings_file.cpp:", 0), 0u) << exit.report;
            EXPECT_EQ(settings.speed, 77) << "a failed read changed the settings";
        }
    }
}

TEST_F(SettingsFile, MissingFileGivesError2AndCreatesNothing) {
    FatalExit exit = outcome([&] { read_settings(at("gamma.zt1").c_str(), 15); });
    EXPECT_EQ(exit.code, error_file_not_found);
    EXPECT_EQ(exit.report.rfind("Runtime error 002 at frontend/settings_file.cpp:", 0), 0u) << exit.report;
    EXPECT_TRUE(names().empty());
}

// On Linux a directory can be opened for reading and it is the read that fails, so this case
// differs from the missing file, where the open itself fails.
TEST_F(SettingsFile, ReadingADirectoryGivesItsErrno) {
    fs::create_directory(dir / "gamma.zt1");
    FatalExit exit = outcome([&] { read_settings(at("gamma.zt1").c_str(), 15); });
    EXPECT_EQ(exit.code, EISDIR);
}

TEST_F(SettingsFile, ReadsAFileLargerThanOneBuffer) {
    // The first number starts at byte 110002, after 100000 blanks, a CR LF and 10000 empty lines,
    // so it isn't found unless reading goes on past the early blocks.
    std::string text = std::string(100000, ' ') + "\r\n" + std::string(10000, '\n') + normal_text;
    spill(dir / "gamma.zt1", text);
    read_settings(at("gamma.zt1").c_str(), 15);
    EXPECT_EQ(held(settings), normal_held);
}

TEST(ParseSettings, NeverReadsPastTheGivenSize) {
    // An exact-size heap copy without a terminator, so that a read past it is caught.
    const char text[] = "12\r\n34";
    // Each size cuts the six bytes at another place: inside the first number, between CR and LF,
    // and inside the second number.
    for (size_t size = 0; size <= 6; ++size) {
        std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
        std::copy(text, text + size, bytes.get());
        Settings out{};
        ASSERT_EQ(parse_settings(bytes.get(), size, 15, out), 0);
        // A number cut short by the end of the data still counts with the digits it has. Size 1
        // leaves "1" and gives 1; size 5 leaves "12\r\n3" and gives 12 and 3.
        int32_t first = size == 0 ? 0 : size == 1 ? 1 : 12;
        int32_t second = size <= 4 ? 0 : size == 5 ? 3 : 34;
        EXPECT_EQ(out.background_color, uint16_t(first << 12)) << size;
        EXPECT_EQ(out.worm1_color, second << 8) << size;
    }
}

TEST(ParseSettings, LeavesTheRecordAloneOnError) {
    Settings out{};
    out.speed = 33;
    // The two good lines come first on purpose. If values were stored as they were parsed,
    // background_color would already be 1 << 12 when the x is met.
    EXPECT_EQ(parse_settings("1\r\n2\r\nx\r\n", 9, 15, out), error_invalid_numeric);
    EXPECT_EQ(out.speed, 33);
    EXPECT_EQ(out.background_color, 0);
}

TEST_F(SettingsFile, WritesTheNormalForm) {
    // The source has another name than the output, so gamma.zt1 doesn't exist yet and its content
    // can come only from write_settings.
    spill(dir / "in", normal_text);
    read_settings(at("in").c_str(), 15);
    write_settings(at("gamma.zt1").c_str(), 15);
    EXPECT_EQ(slurp(dir / "gamma.zt1"), normal_text);

    write_settings(at("gamma.pal").c_str(), 14);
    std::string fourteen = normal_text;
    fourteen.resize(fourteen.size() - 3);  // without "4\r\n"
    EXPECT_EQ(slurp(dir / "gamma.pal"), fourteen);
}

TEST_F(SettingsFile, HandEditedFileComesBackNormalised) {
    std::string messy = "\r\n  17 background\n300\r\n$2\r\r\n-1\r\n+14 \r\n  9\r\n65546\r\n12\r\n2\r\n10\r\n"
                        "40\r\n7\r\n-5\r\n50 frags\r\n4\r\n16\r\n";
    spill(dir / "gamma.zt1", messy);
    read_settings(at("gamma.zt1").c_str(), 15);
    write_settings(at("gamma.zt1").c_str(), 15);
    EXPECT_EQ(slurp(dir / "gamma.zt1"),
              "1\r\n44\r\n2\r\n255\r\n14\r\n9\r\n10\r\n12\r\n1\r\n10\r\n32\r\n1\r\n-5\r\n50\r\n4\r\n");
    // The file was replaced while it already existed, and no second file may remain beside it.
    EXPECT_EQ(names(), std::vector<std::string>{"gamma.zt1"});
}

TEST_F(SettingsFile, WriteThenReadGivesTheSameSettings) {
    Settings cases[3] = {};  // as the game holds them: the speed within its range
    cases[0].speed = min_speed;
    cases[1] = {0xF000, 0xFF00, 0x0100, 0x0700, 0x0E00, 0x0900, max_speed, 32767, true,
                -49, 0, true, -1, INT32_MIN, 20};
    cases[2] = {0x3000, 0x2C00, 0, 0, 0, 0, 1, -1, false, 49, 32, false, 32767, INT32_MAX, 0};
    for (int line_count : {15, 14}) {
        for (const Settings& s : cases) {
            settings = s;
            write_settings(at("gamma.zt1").c_str(), line_count);
            // Clearing the record between write and read makes sure that what is compared came
            // from the file.
            settings = Settings{};
            read_settings(at("gamma.zt1").c_str(), line_count);
            Held expected = held(s);
            // A 14-line file has no place for the last option, so it stays at the 0 the cleared
            // record gave it.
            if (line_count == 14) expected[14] = 0;
            EXPECT_EQ(held(settings), expected);
        }
    }
}

TEST_F(SettingsFile, FailedWritesLeaveTheOldFileAndNoTemporary) {
    spill(dir / "gamma.zt1", normal_text);
    // This makes the settings differ from the file on disk, so a write that did get through would
    // show in the comparison with normal_text.
    settings.speed = 99;

    // A directory that does not exist: nothing can be created.
    FatalExit exit = outcome([&] { write_settings(at("missing/gamma.zt1").c_str(), 15); });
    EXPECT_EQ(exit.code, ENOENT);
    EXPECT_EQ(exit.report.rfind("Runtime error 002 at frontend/settings_file.cpp:", 0), 0u) << exit.report;

    // A directory in the file's place.
    fs::create_directory(dir / "gamma.pal");
    spill(dir / "gamma.pal" / "keep", "x");
    exit = outcome([&] { write_settings(at("gamma.pal").c_str(), 14); });
    EXPECT_EQ(exit.code, EISDIR);
    EXPECT_EQ(slurp(dir / "gamma.pal" / "keep"), "x");

    // The disk fills half-way: a file size limit of 10 bytes stops the write.
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    struct rlimit small = before;
    small.rlim_cur = 10;
    // By default SIGXFSZ ends the process. When it is ignored, the write beyond the limit fails
    // with EFBIG instead, and that error can be checked.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    exit = outcome([&] { write_settings(at("gamma.zt1").c_str(), 15); });
    // Limit and handler are put back before the checks, because the limit applies to the whole
    // process, including files the test runner writes.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(exit.code, EFBIG);
    EXPECT_EQ(slurp(dir / "gamma.zt1"), normal_text);

    std::vector<std::string> left = names();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"gamma.pal", "gamma.zt1"}));
}

TEST_F(SettingsFile, KeepsTheOldModeOrUsesTheUsual) {
    // umask can be read only by setting it, so the old value is kept from this first call and
    // restored later. It belongs to the process and would otherwise carry over into other tests.
    mode_t mask = umask(022);
    write_settings(at("new").c_str(), 15);
    spill(dir / "old", normal_text);
    // The mode is set by hand because under mask 022 the new file would get 0644. 0640 differs
    // from that, so finding it after the write shows that it was taken from the old file.
    chmod(at("old").c_str(), 0640);
    write_settings(at("old").c_str(), 15);
    // A second mask shows that the mode of a new file follows the mask: 0666 without 022 is 0644,
    // and without 027 it is 0640.
    umask(027);
    write_settings(at("new2").c_str(), 15);
    // Restored before the assertions, since a failed ASSERT leaves the test at once.
    umask(mask);

    struct stat st;
    ASSERT_EQ(stat(at("new").c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(stat(at("old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(at("new2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The files that ship beside the programs: what a new player starts with.
TEST_F(SettingsFile, ShippedFilesReadBackInTheirNormalForm) {
    // Three steps up from this source file lead from tests/frontend to the top directory. The path
    // comes from __FILE__, so the sources must still be reachable under that path when the test
    // runs.
    fs::path data = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data";
    const Held expected = {0, 4 << 8, 2 << 8, 15 << 8, 14 << 8, 9 << 8, 10, 10, 0, 10, 3, 1, 0, 50, 4};
    struct File {
        const char* name;
        int line_count;
    } files[] = {{"gamma.zt1", solo_settings_lines}, {"gamma.pal", duel_settings_lines}};
    for (const File& f : files) {
        std::string shipped = slurp(data / f.name);
        // slurp gives an empty string for a missing file, so this also stops the test when a
        // shipped file can't be found.
        ASSERT_FALSE(shipped.empty()) << data / f.name;
        read_settings((data / f.name).c_str(), f.line_count);
        Held want = expected;
        if (f.line_count == 14) want[14] = 0;
        EXPECT_EQ(held(settings), want) << f.name;
        // The copy goes to the temporary directory, so the shipped file is only read. Equal bytes
        // then show that saving unchanged settings leaves a new player's file as it was.
        write_settings(at(f.name).c_str(), f.line_count);
        EXPECT_EQ(slurp(dir / f.name), shipped) << f.name << " is not in the normal form";
    }
}
