// Recordings: values come back bit for bit, whole runs replay to the same
// figures, and damaged, foreign or cut recordings are refused or played up to
// the damage, never further.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "journal/journal.h"
#include "scripted/scripted.h"
#include "tests/recordings/journal_run.h"

namespace {

// One number to a line with CRLF ends, fifteen lines here and fourteen in duel_settings. The text
// serves both as the settings handed to a run and, in OnlyANewFileOrAnEarlierRecordingIsWritten,
// as a settings file on disk.
const char solo_settings[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n10\r\n1\r\n10\r\n3\r\n1\r\n0\r\n0\r\n2\r\n";
const char duel_settings[] = "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n20\r\n10\r\n0\r\n10\r\n3\r\n1\r\n0\r\n0\r\n";

// A file that cannot be opened gives an empty string, not an error, so a missing recording shows
// up as a failed comparison in the test that called this.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Index i holds line i + 1 of the file, which is why the expected line numbers below add one to an
// index. Line ends are dropped, and a last line without one still counts.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Undoes lines_of for a text that ends in a newline. Every line gets one, so a line cut short
// cannot be built this way; such a case takes a substring of the text instead.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Gives each test a new folder and a path for one recording inside it. The file does not exist
// until a test records or writes it.
class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/zt-journal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/run.zrec";
    }
    void TearDown() override {
        // The result is ignored because some tests remove the recording themselves. rmdir succeeds
        // only on an empty folder, so a test must delete whatever else it made, and a temporary
        // file left by the journal fails the test here.
        std::remove(path.c_str());
        EXPECT_EQ(rmdir(folder.c_str()), 0) << "nothing else left behind";
    }
    // A solo run of a match with a few turns, F10, a second match to the frag
    // limit or the key script's end, then quit.
    RunFigures record(const char* program, const char* settings, const char* keys) {
        // The keys must be in the script before record_run, which plays them. A key text that does
        // not parse is reported, but the run still goes ahead.
        script_reset();
        std::string error;
        EXPECT_TRUE(script_keys_from(keys, error)) << error;
        // program_named gives null for a name it does not know and the result is dereferenced at
        // once, so program has to be "solo" or "duel".
        return record_run(*program_named(program), settings, path.c_str());
    }
    std::string folder, path;
};

// With @ as a fixed time and + as a step from the one before, the first match has up at 1 s, left
// at 1.5, down at 2.2, right at 3.3, space at 3.6 and 7.6, f1 at 7.8 and enter at 8.8, all ahead
// of the f10 at 9.
const char solo_keys[] =
    "enter @1 up +0.5 left +0.7 down +1.1 right +0.3 space +4 space +0.2 f1 +1 enter @9 f10\n"
    "@10 enter @11 left +2 up @25 f10 @26 down enter";

TEST_F(Recording, ARunReplaysToTheSameFiguresInBothPrograms) {
    struct Case {
        const char* program;
        const char* settings;
        const char* keys;
    } cases[] = {
        {"solo", solo_settings, solo_keys},
        {"duel", duel_settings, "enter @1 text:w up +1 text:d left +1 text:s +2 space +1 space @20 f10 @21 down enter"},
    };
    for (const Case& c : cases) {
        RunFigures live = record(c.program, c.settings, c.keys);
        ASSERT_EQ(live.end, "normal") << c.program;
        // A run that ended at once would replay equal too; the floor on frames makes sure there
        // was real play to compare.
        EXPECT_GT(live.frames, 100) << c.program;
        // The replay gets neither keys nor settings from the test, only the recording. Its figures
        // carry a hash over every frame's page, so one frame drawn otherwise is enough to tell the
        // runs apart.
        RunFigures replayed = replay_run(*program_named(c.program), path.c_str());
        EXPECT_EQ(figures_text(replayed), figures_text(live)) << c.program;
    }
}

// Replays in a folder that holds a gamma.zt1 with other values. Reading it would change the
// figures, and writing it would change its bytes, so the two comparisons at the end cover both
// directions.
TEST_F(Recording, AReplayNeitherReadsNorWritesThePlayersSettings) {
    RunFigures live = record("solo", solo_settings, solo_keys);
    char home[4096];
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    // A settings file opened by its bare name would now be the decoy. The recording is still found
    // because path is absolute.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    const char other[] = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n0\r\n2\r\n9\r\n0\r\n0\r\n1\r\n1\r\n";
    std::ofstream("gamma.zt1", std::ios::binary) << other;
    RunFigures replayed = replay_run(*program_named("solo"), path.c_str());
    std::string after = read_file("gamma.zt1");
    // The decoy goes and the old folder comes back before the comparisons. Otherwise TearDown
    // could not remove the folder, and later tests would run in one that no longer exists.
    std::remove("gamma.zt1");
    ASSERT_EQ(chdir(home), 0);
    EXPECT_EQ(figures_text(replayed), figures_text(live));
    EXPECT_EQ(after, other);
}

TEST_F(Recording, ValuesComeBackBitForBit) {
    char why[journal_reason_capacity];
    ASSERT_TRUE(open_recording(path.c_str(), "solo", "1.01", nullptr, why)) << why;
    // The settings come before any value; null stands for no settings file and is written as
    // "settings none".
    record_settings(nullptr, 0);
    const long double clocks[] = {0, 1e-30L, 43200.123456789L, 86399.999999999999L, 9999999.5L};
    // The values include the largest double below 1. One itself is out of range:
    // DamageInTheTailPlaysUpToItsLine expects "r 0x1p+0" to be refused.
    const double randoms[] = {0, 0.5, 1.0 / 3, std::nextafter(1.0, 0.0), 123456789 / 4294967296.0};
    const int codes[] = {0, 68, 255};
    for (long double c : clocks) note_clock(c);
    for (double r : randoms) note_random(r);
    // Equal answers are counted, not written one by one: a thousand times no becomes "n 1000", and
    // the yes after it closes that count and gets its own "y".
    for (int i = 0; i < 1000; ++i) note_key_test(false);
    note_key_test(true);
    // The first look writes its codes as "w 0 68 255" and the two that repeat it become "a 2". The
    // look that finds nothing is counted apart, as "e 1".
    for (int i = 0; i < 3; ++i) note_waiting(codes, 3);
    note_waiting(codes, 0);
    note_key(255);
    // An empty reason marks a normal end. The file is read only after this, since the last counts
    // may still be pending until then.
    finish_journal("");
    std::string text = read_file(path);
    EXPECT_NE(text.find("\nsettings none\n"), std::string::npos);
    EXPECT_NE(text.find("\nn 1000\ny\n"), std::string::npos) << "one line for the run of no-key answers";
    EXPECT_NE(text.find("\nw 0 68 255\na 2\ne 1\n"), std::string::npos) << "looks that saw the same keys";

    ASSERT_TRUE(open_replay(path.c_str(), "solo", "1.01", why)) << why;
    size_t size;
    // Starts as true so that the false checked below must have come from the call.
    bool present = true;
    replay_settings_text(size, present);
    EXPECT_FALSE(present);
    for (long double c : clocks) {
        long double back = replay_clock();
        // An x87 long double has 80 bits of value, which is 10 bytes; the rest of its storage is
        // padding that may differ between equal numbers, so it is left out of the comparison.
        EXPECT_EQ(std::memcmp(&back, &c, 10), 0) << double(c);
    }
    for (double r : randoms) {
        double back = replay_random();
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0) << r;
    }
    // All thousand answers come from the single line "n 1000", and the next call has to move on to
    // the "y".
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(replay_key_test());
    EXPECT_TRUE(replay_key_test());
    int back[8];
    for (int i = 0; i < 3; ++i) {
        // Three looks are served from two lines: the "w" line gives the first, and "a 2" gives the
        // same codes twice more.
        ASSERT_EQ(replay_waiting(back, 8), 3);
        EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>(codes, codes + 3));
    }
    EXPECT_EQ(replay_waiting(back, 8), 0);
    EXPECT_EQ(replay_key(), 255);
    try {
        // Asking for more than was recorded throws instead of returning a made-up key, and the
        // message tells how the recorded run ended.
        replay_key();
        ADD_FAILURE() << "a key past the end";
    } catch (const ReplayStopped& stop) {
        EXPECT_FALSE(stop.clean) << "a run that quit there would not have asked";
        EXPECT_NE(stop.message.find("the recording ends here (the run ended normally), where this run goes on"),
                  std::string::npos)
            << stop.message;
    }
    close_replay();
}

// The program's own options go into format 2 and come back as given; a run
// without them stays format 1, which earlier versions read.
TEST_F(Recording, TheProgramsOwnOptionsComeBackWithTheRecording) {
    char why[journal_reason_capacity];
    for (const char* options : {"", "--opponent strong --think 30"}) {
        ASSERT_TRUE(open_recording(path.c_str(), "solo", "1.01", nullptr, why, options)) << why;
        record_settings(nullptr, 0);
        note_key(13);
        finish_journal("");
        std::string text = read_file(path);
        std::string head = options[0] ? std::string("zoltrane-recording 3\nprogram solo 1.01\noptions ") + options + "\n"
                                      : std::string("zoltrane-recording 1\nprogram solo 1.01\nsettings none\n");
        EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
        ASSERT_TRUE(open_replay(path.c_str(), "solo", "1.01", why)) << why;
        // A recording without an options line gives an empty string, not null.
        EXPECT_STREQ(replay_options(), options);
        // The key is read without a call to replay_settings_text first; opening the replay has
        // already gone past the header.
        EXPECT_EQ(replay_key(), 13);
        close_replay();
        std::remove(path.c_str());
    }
    // The options take up one header line, so a newline inside them would break the format. A
    // leading space and a doubled space are refused as well, before any recording starts.
    for (const char* bad : {"two  spaces", " leading", "a\nline"})
        EXPECT_FALSE(open_recording(path.c_str(), "solo", "1.01", nullptr, why, bad)) << bad;
    std::ofstream(path, std::ios::binary) << "zoltrane-recording 2\nprogram solo 1.01\nsettings none\n";
    EXPECT_FALSE(open_replay(path.c_str(), "solo", "1.01", why));
    EXPECT_NE(std::string(why).find("damaged at line 3 (the program's options)"), std::string::npos) << why;
}

// A look repeats the one before only when it saw the same codes, not merely as
// many: a Down then an F10 are two looks, and the replay sees the F10.
TEST_F(Recording, ALookAtAsManyOtherKeysIsALookOfItsOwn) {
    char why[journal_reason_capacity];
    ASSERT_TRUE(open_recording(path.c_str(), "solo", "1.01", nullptr, why)) << why;
    record_settings(nullptr, 0);
    // These keys arrive as two codes, key_extended and then their own, so both looks see two codes
    // and differ only in the second.
    const int down[] = {key_extended, key_down}, f10[] = {key_extended, key_f10};
    note_waiting(down, 2);
    note_waiting(f10, 2);
    finish_journal("");
    // Comparing counts alone would have written the second look as "a 1", and the replay would
    // have seen Down twice.
    EXPECT_NE(read_file(path).find("\nw 0 80\nw 0 68\n"), std::string::npos);

    ASSERT_TRUE(open_replay(path.c_str(), "solo", "1.01", why)) << why;
    size_t size;
    bool present = true;
    replay_settings_text(size, present);
    int back[4];
    ASSERT_EQ(replay_waiting(back, 4), 2);
    EXPECT_EQ(back[1], key_down);
    ASSERT_EQ(replay_waiting(back, 4), 2);
    EXPECT_EQ(back[1], key_f10) << "the F10 the run saw";
    close_replay();
}

// Each case breaks the header of a real recording, or puts something else in its place, and must
// be refused before a frame is begun.
TEST_F(Recording, ForeignOrDamagedFirstLinesAreRefusedInWords) {
    record("solo", solo_settings, solo_keys);
    std::vector<std::string> lines = lines_of(read_file(path));
    auto with = [&](int index, const std::string& line) {
        std::vector<std::string> changed = lines;
        changed[size_t(index)] = line;
        return joined(changed);
    };
    struct Case {
        std::string text;
        const char* program;
        const char* reason;
    } cases[] = {
        {"", "solo", "not a Zoltrane recording"},
        {"\x7f" "ELF\x02\x01", "solo", "not a Zoltrane recording"},
        {with(0, "zoltrane-recording 4"), "solo", "a recording in format 4; this program reads formats 1, 2 and 3"},
        {joined(lines), "duel", "a recording of solo, not of duel"},
        {with(1, "program"), "solo", "damaged at line 2"},
        {with(2, "settings 9999999999"), "solo", "damaged at line 3"},
        {with(3, "x 3g"), "solo", "damaged at line 4"},
        {joined(std::vector<std::string>(lines.begin(), lines.begin() + 4)), "solo", "damaged at line 5"},
    };
    for (const Case& c : cases) {
        RunFigures figures = replay_text(*program_named(c.program), c.text);
        // rfind with position 0 can match only at the start, so this tests for a prefix; the same
        // form is used throughout these tests.
        EXPECT_EQ(figures.end.rfind("refused: ", 0), 0u) << figures.end;
        EXPECT_NE(figures.end.find(c.reason), std::string::npos) << figures.end;
        EXPECT_EQ(figures.frames, 0);
        // A refusal has to leave the journal off, or it would carry over into the next case.
        EXPECT_EQ(journal_state, journal_off);
    }
}

// Where the damage is: the replay plays every frame before it and stops at its line.
TEST_F(Recording, DamageInTheTailPlaysUpToItsLine) {
    RunFigures live = record("solo", solo_settings, solo_keys);
    std::string text = read_file(path);
    std::vector<std::string> lines = lines_of(text);
    // Index of the first clock reading, and so the number of lines in the header. Cutting there
    // leaves a recording with settings but no values.
    int first_value = 0;
    while (lines[size_t(first_value)][0] != 'c') ++first_value;
    int middle = int(lines.size()) / 2;
    // The first clock reading at or after the middle, so that the run is well under way when it
    // meets the damage. The cases rely on what follows it in this recording: a key test on the
    // next line and a random number on the one after.
    int clock_line = middle;
    while (lines[size_t(clock_line)][0] != 'c') ++clock_line;
    // Changes a single line, so everything before it stays valid and the stop must come exactly
    // there.
    auto changed = [&](int index, const std::string& line) {
        std::vector<std::string> copy = lines;
        copy[size_t(index)] = line;
        return joined(copy);
    };
    // After the swap the key test stands where the run asks for the clock, so the replay stops at
    // the first of the two lines.
    std::vector<std::string> swapped = lines;
    std::swap(swapped[size_t(clock_line)], swapped[size_t(clock_line + 1)]);
    // Lines count from one, so damage at index clock_line is expected at clock_line + 1. Taking 6
    // bytes off the text removes "end" and its newline, the newline before it and one more
    // character, which leaves the line before "end" cut short. The NUL case gives its length of 5
    // because a plain literal would end at the NUL. An end line put in place of the first value is
    // reported one line later, where the recording goes on.
    struct Case {
        std::string text;
        int line;  // where the replay must stop
        const char* reason;
    } cases[] = {
        {text.substr(0, text.size() - 6), int(lines.size()) - 1, "the line is cut short"},  // "end\n" and more
        {joined(std::vector<std::string>(lines.begin(), lines.begin() + middle)), middle + 1,
         "without its end line"},
        {joined(swapped), clock_line + 1, "where the run takes a clock reading"},
        {changed(clock_line, "c 0x1p+300"), clock_line + 1, "the clock reading is damaged"},
        {changed(clock_line, "c 0x0p+0"), clock_line + 1, "the clock falls back"},
        {changed(clock_line, "c nan"), clock_line + 1, "the clock reading is damaged"},
        {changed(clock_line + 2, "u 1234567"), clock_line + 3, "the random number is damaged"},
        {changed(clock_line + 2, "r 0x1p+0"), clock_line + 3, "the random number is damaged"},
        {changed(clock_line + 1, "n 0"), clock_line + 2, "the count is damaged"},
        {changed(clock_line + 1, "k 256"), clock_line + 2, "the key code is damaged"},
        {changed(clock_line + 1, "k 13"), clock_line + 2, "has a key where the run takes a key test"},
        {changed(clock_line + 1, std::string(journal_line_capacity + 1, 'n')), clock_line + 2, "too long"},
        {changed(clock_line + 1, std::string("n \0 1", 5)), clock_line + 2, "NUL"},
        {joined(std::vector<std::string>(lines.begin(), lines.begin() + first_value)) + "end signal 15\n",
         first_value + 1, "the run ended by signal 15"},
        {changed(first_value, "end signal 15"), first_value + 2, "the recording goes on after its end line"},
    };
    for (const Case& c : cases) {
        RunFigures figures = replay_text(*program_named("solo"), c.text);
        std::string where = "replay stopped at line " + std::to_string(c.line) + " of the recording: ";
        EXPECT_EQ(figures.end.rfind(where, 0), 0u) << figures.end << "\nexpected " << where << c.reason;
        EXPECT_NE(figures.end.find(c.reason), std::string::npos) << figures.end;
        // The stop comes inside a frame or before one, so the damaged replay can never get through
        // more frames than the whole run had.
        EXPECT_LE(figures.frames, live.frames);
        EXPECT_EQ(journal_state, journal_off);
    }
}

// A random byte put into the values: the replay takes what still parses (the
// run may then go otherwise), or stops at a line of the recording; it never
// fails in another way.
TEST_F(Recording, ARandomByteInTheValuesIsTakenOrStopsTheReplayAtALine) {
    RunFigures live = record("duel", duel_settings, "enter @1 text:w up +1 text:d left @8 f10 @9 down enter");
    ASSERT_EQ(live.end, "normal");
    std::string text = read_file(path);
    // The search also matches the newline before the line; adding one gives the first byte of the
    // first clock reading. Damage starts from there, so the header stays whole and a refusal would
    // be an error.
    size_t values = text.find("\nc ") + 1;
    // A fixed seed makes the 200 damaged texts the same on each run, so a failing round can be
    // repeated. The arithmetic is unsigned and wraps at 32 bits by definition.
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round) {
        std::string damaged = text;
        size_t at = values + next() % (text.size() - values);
        // The top byte is used because the low bits of such a generator repeat after a short
        // cycle.
        damaged[at] = static_cast<char>(next() >> 24);
        // Counted after the damage, since the random byte may add a newline or take one away.
        int lines = int(std::count(damaged.begin(), damaged.end(), '\n'));
        RunFigures figures = replay_text(*program_named("duel"), damaged);
        EXPECT_EQ(journal_state, journal_off);
        // The byte may equal the old one or still parse as a value, and then the run can end
        // normally, though perhaps with other figures, which are not compared.
        if (figures.end == "normal") continue;
        size_t line = 0;
        // These are the two accepted ways to stop. sscanf returns 1 only when the fixed words
        // match and a number follows, so any other ending falls through to the failure.
        if (std::sscanf(figures.end.c_str(), "replay stopped at line %zu", &line) == 1 ||
            std::sscanf(figures.end.c_str(), "the run ended at line %zu", &line) == 1) {
            EXPECT_GE(int(line), 4) << figures.end;
            // One past the last line is allowed: that is where a missing line is reported.
            EXPECT_LE(int(line), lines + 1) << figures.end;
        } else {
            ADD_FAILURE() << "round " << round << ": " << figures.end;
        }
    }
}

// The recording process has to die from its signal, so it runs in a child and the parent reads
// what it left. The exit status tells where it went wrong: 2 if the recording did not open, 3 if
// the handler never ran, 0 if it did its work.
TEST_F(Recording, AnEndingSignalLeavesEveryLineAndSaysSo) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char why[journal_reason_capacity];
        if (!open_recording(path.c_str(), "duel", "1.01", nullptr, why)) _exit(2);
        record_settings(nullptr, 0);
        for (int i = 0; i < 20000; ++i) {  // more than the buffer holds
            note_clock(i * 0.05L);
            // The clock reading in each round closes the count before it, so every answer in this
            // loop but the last becomes a line of its own.
            note_key_test(false);
        }
        // These two join the answer from the last round, so a count of three is still pending when
        // the signal comes. It must come out as "n 3" before the end line.
        note_key_test(false);
        note_key_test(false);
        struct sigaction action = {};
        // journal_signal_end is called inside the handler itself, so it may do only what is
        // allowed in one. _exit then leaves without the test framework's exit work, which belongs
        // to the parent.
        action.sa_handler = [](int sig) {
            journal_signal_end(sig);
            _exit(0);
        };
        sigaction(SIGTERM, &action, nullptr);
        // raise returns only after the handler has run, and the handler does not return, so the
        // exit below is reached only if it was not installed.
        raise(SIGTERM);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> lines = lines_of(read_file(path));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 1], "end signal 15");
    EXPECT_EQ(lines[lines.size() - 2], "n 3") << "the run not written yet goes too";
    char why[journal_reason_capacity];
    ASSERT_TRUE(open_replay(path.c_str(), "duel", "1.01", why)) << why;
    for (int i = 0; i < 20000; ++i) {
        // Plain equality will do, because the readings come back bit for bit and the same
        // expression made them.
        ASSERT_EQ(replay_clock(), i * 0.05L);
        ASSERT_FALSE(replay_key_test());
    }
    close_replay();
}

// A signal before the settings are read still leaves a whole recording, in
// place of the earlier one.
TEST_F(Recording, ASignalBeforeTheSettingsLeavesAWholeRecording) {
    // An earlier recording of solo, so that a file left untouched would be told from the new one
    // by its program line.
    std::ofstream(path) << "zoltrane-recording 1\nprogram solo 1.01\nsettings none\nend\n";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char why[journal_reason_capacity];
        if (!open_recording(path.c_str(), "duel", "1.01", nullptr, why)) _exit(2);
        // record_settings has not been called, so the header is not complete. The ending must fill
        // in "settings none" itself, or the file could not be opened again.
        journal_signal_end(SIGUSR1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(path), "zoltrane-recording 1\nprogram duel 1.01\nsettings none\nend signal " +
                                   std::to_string(SIGUSR1) + "\n");
    // The header is whole, so this is a replay that stops and not a refusal. It stops at the end
    // line because the run asks for settings which the recorded run never got to read.
    RunFigures replayed = replay_run(*program_named("duel"), path.c_str());
    EXPECT_EQ(replayed.end, "replay stopped at line 4 of run.zrec: the recording ends here, before the run read its "
                            "settings (it ended by signal " + std::to_string(SIGUSR1) + ")");
}

// The file comes in by the buffer: many buffers' worth of lines, some split
// across two reads, come back in order.
TEST_F(Recording, ALongRecordingIsReadAsItGoes) {
    // Built by hand rather than recorded, so that this tests the reader alone.
    std::string text = "zoltrane-recording 1\nprogram solo 1.01\nsettings none\n";
    const int readings = 200000;
    for (int i = 0; i < readings; ++i) {
        char line[48] = "c ";
        // Writes after the "c " already in the line and ends the string itself, since the line is
        // used as a C string next.
        write_hex_float(line + 2, i * 0.01L);
        text += std::string(line) + "\n";
    }
    text += "end\n";
    std::ofstream(path, std::ios::binary) << text;
    // 1 << 22 is 4 MiB. The check keeps the test from passing on a text that would fit in a few
    // reads.
    ASSERT_GT(text.size(), size_t(1) << 22);  // many of the reader's buffers
    char why[journal_reason_capacity];
    ASSERT_TRUE(open_replay(path.c_str(), "solo", "1.01", why)) << why;
    for (int i = 0; i < readings; ++i) ASSERT_EQ(replay_clock(), i * 0.01L) << i;
    char message[journal_reason_capacity];
    // An empty reason says that the run ended normally. Zero means the recording ends there too,
    // and the call also turns the journal off, so no close_replay is needed.
    EXPECT_EQ(replay_ended("", message), 0) << message;
    EXPECT_EQ(journal_state, journal_off);
}

int open_files() {
    int n = 0;
    // F_GETFD fails on a number that is not open, so this counts the descriptors in use below 1024
    // without changing them.
    for (int fd = 0; fd < 1024; ++fd) n += fcntl(fd, F_GETFD) != -1;
    return n;
}

TEST_F(Recording, ARecordedFatalErrorComesBackAndLeavesNothingOpen) {
    // The second settings line is not a number, so the run fails while it reads its settings, and
    // the failure is part of what is recorded.
    RunFigures live = record("solo", "0\r\nxx\r\n", "enter");
    ASSERT_EQ(live.end.rfind("Runtime error 106 at ", 0), 0u) << live.end;
    std::vector<std::string> lines = lines_of(read_file(path));
    EXPECT_EQ(lines.back(), "end fatal 106");
    // Counted after the recording and before the replay, so only what the replay leaves open can
    // make a difference.
    int files = open_files();
    RunFigures replayed = replay_run(*program_named("solo"), path.c_str());
    EXPECT_EQ(replayed.end, live.end);
    EXPECT_EQ(open_files(), files) << "the recorded settings' copy is gone";
}

// All three are refused when opened, each with its own reason: a folder that does not exist, a
// file that is missing, and a folder given where a file is wanted.
TEST_F(Recording, AnUnwritableFileIsRefusedBeforeTheRun) {
    char why[journal_reason_capacity];
    EXPECT_FALSE(open_recording((folder + "/no/such/folder/run.zrec").c_str(), "solo", "1.01", nullptr, why));
    EXPECT_NE(std::string(why).find("cannot write the recording"), std::string::npos) << why;
    EXPECT_FALSE(open_replay((folder + "/missing.zrec").c_str(), "solo", "1.01", why));
    EXPECT_NE(std::string(why).find("cannot read the recording"), std::string::npos) << why;
    EXPECT_FALSE(open_replay(folder.c_str(), "solo", "1.01", why));
    EXPECT_NE(std::string(why).find("not a regular file"), std::string::npos) << why;
    EXPECT_EQ(journal_state, journal_off);
}

}  // namespace

namespace {

// The numbers come out as C's %La and %a write them in the C locale, bit for bit
// back, so that recordings of any earlier run keep their bytes.
TEST(RecordingNumbers, HexFloatsAreCsAndComeBackExactly) {
    const long double clocks[] = {0, 1, 0.1L, 1e-30L, 43200.123456789L, 86399.999999999999L, 9999999.5L, 3.0L};
    for (long double c : clocks) {
        char ours[48], theirs[64];
        write_hex_float(ours, c);
        // The C library's own output is the reference, so this comparison holds only while the
        // test runs in a locale with a point.
        std::snprintf(theirs, sizeof theirs, "%La", c);
        EXPECT_STREQ(ours, theirs);
        long double back = -1;
        ASSERT_TRUE(read_hex_float(ours, back)) << ours;
        EXPECT_EQ(std::memcmp(&back, &c, 10), 0) << ours;
    }
    // The last three are the smallest subnormal double, another subnormal and the smallest normal
    // one, where the form of the leading digit and the exponent changes.
    const double randoms[] = {0, 0.5, 1.0 / 3, std::nextafter(1.0, 0.0), 0x1p-1074, 0x1.8p-1023, 0x1p-1022};
    for (double r : randoms) {
        char ours[48], theirs[64];
        // Doubles have their own writer because %a and %La put different leading digits: 1 is
        // 0x1p+0 as a double but 0x8p-3 as an x87 long double.
        write_hex_double(ours, r);
        std::snprintf(theirs, sizeof theirs, "%a", r);
        EXPECT_STREQ(ours, theirs);
        long double back = -1;
        ASSERT_TRUE(read_hex_float(ours, back)) << ours;
        // Reading into a long double loses nothing, as it holds every double exactly, so narrowing
        // it back gives the same number.
        EXPECT_EQ(double(back), r) << ours;
    }
    long double value;
    // The reader takes only the form the writers produce. Refused are missing digits or exponents,
    // a comma for the point, a space at the end, 17 hex digits where 64 bits hold 16, exponents
    // out of range, nan and negative numbers.
    for (const char* bad : {"", "0x", "0xp+0", "1p+0", "0x1", "0x1p", "0x1p+", "0x1,8p+0", "0x1.8p+0 ", "0x1p+1234567",
                            "0x12345678901234567p+0", "0x1p+99999", "nan", "-0x1p+0"})
        EXPECT_FALSE(read_hex_float(bad, value)) << bad;
}

// A comma locale made for the test where the machine has none.
locale_t comma_locale(const std::string& folder) {
    // An installed locale is used if there is one, and nothing is built or set in that case.
    locale_t made = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (made) return made;
    std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 2>/dev/null";
    if (std::system(command.c_str()) != 0) return nullptr;
    // Set only once localedef has succeeded, so the second newlocale looks in the test's folder.
    // Null means that no comma locale could be had.
    setenv("LOCPATH", folder.c_str(), 1);
    return newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
}

// Recorded in a comma locale, the run has the bytes it has in C, and each
// replays in the other. The comma locale lives in a child process: glibc keeps
// what LOCPATH makes until the process ends.
TEST_F(Recording, TheBytesAreTheSameInAnyLocale) {
    RunFigures in_c = record("solo", solo_settings, solo_keys);
    // Kept now, to be compared with the bytes that the child writes under the other locale.
    std::string c_bytes = read_file(path);
    std::string comma_path = folder + "/comma.zrec", figures_path = folder + "/figures";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        locale_t comma = comma_locale(folder);
        if (!comma) _exit(3);
        script_reset();
        // The key text must be parsed before uselocale: its times, such as +0.5, are written with
        // a point.
        std::string error;
        if (!script_keys_from(solo_keys, error)) _exit(2);  // the test's own times read in C
        uselocale(comma);
        char sample[32];
        // Makes sure the locale is in force. If printf still wrote a point, the comparisons would
        // pass without testing anything.
        std::snprintf(sample, sizeof sample, "%La", 0.1L);
        if (std::strcmp(sample, "0xc,ccccccccccccccdp-7") != 0) _exit(4);  // the locale writes its own point
        record_run(*program_named("solo"), solo_settings, comma_path.c_str());
        RunFigures replayed = replay_run(*program_named("solo"), path.c_str());
        // The child cannot hand its figures back in memory, so they go through a file, written
        // after the comma locale is switched off.
        uselocale(LC_GLOBAL_LOCALE);
        std::ofstream(figures_path) << figures_text(replayed);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Removed before the skip as well, since TearDown needs an empty folder however the test ends.
    std::system(("rm -rf " + folder + "/de_DE.UTF-8").c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no comma locale, and localedef cannot make one";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(comma_path), c_bytes);
    EXPECT_EQ(read_file(figures_path), figures_text(in_c)) << "the C recording replayed in the comma locale";
    // The other direction: the child replayed the C recording under the comma locale, and here the
    // comma recording is replayed in C.
    RunFigures replayed = replay_run(*program_named("solo"), comma_path.c_str());
    EXPECT_EQ(figures_text(replayed), figures_text(in_c)) << "the comma recording replayed in C";
    std::remove(comma_path.c_str());
    std::remove(figures_path.c_str());
}

// What --record must never write over: nothing of it is touched.
TEST_F(Recording, OnlyANewFileOrAnEarlierRecordingIsWritten) {
    std::string text = folder + "/notes.txt", settings = folder + "/gamma.zt1", fifo = folder + "/fifo";
    std::string link = folder + "/link.zt1", hard = folder + "/hard.zt1";
    std::ofstream(text) << "my notes\n";
    std::ofstream(settings) << solo_settings;
    // No process has this FIFO open. Opening it the ordinary way would wait for one, which is what
    // the time limits below would catch.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("gamma.zt1", link.c_str()), 0);
    // The :: is needed because the local string named link hides the function.
    ASSERT_EQ(::link(settings.c_str(), hard.c_str()), 0);
    // keep is the settings file that the run uses. The symbolic and the hard link have other names
    // than that file, so comparing paths would not find them; the files themselves have to be
    // compared.
    struct Case {
        std::string file;
        const char* keep;
        const char* reason;
    } cases[] = {
        {text, nullptr, "is not a recording"},
        {settings, settings.c_str(), "is the settings file this run uses"},
        {link, settings.c_str(), "is the settings file this run uses"},
        {hard, settings.c_str(), "is the settings file this run uses"},
        {fifo, nullptr, "not a regular file (a FIFO)"},
        {folder, nullptr, "not a regular file (a folder)"},
        {"/dev/null", nullptr, "not a regular file (a device)"},
    };
    for (const Case& c : cases) {
        // Only ordinary files are read for comparison. Reading the FIFO here would block the test
        // itself.
        std::string before = c.file == fifo || c.file == folder || c.file == "/dev/null" ? "" : read_file(c.file);
        char why[journal_reason_capacity] = "";
        auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(open_recording(c.file.c_str(), "solo", "1.01", c.keep, why)) << c.file;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 1.0);
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
        EXPECT_EQ(std::string(why).rfind(c.file, 0), 0u) << "named: " << why;
        if (!before.empty()) {
            EXPECT_EQ(read_file(c.file), before) << c.file;
        }
    }
    char why[journal_reason_capacity];
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(open_replay(fifo.c_str(), "solo", "1.01", why));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 1.0);
    EXPECT_NE(std::string(why).find("not a regular file (a FIFO)"), std::string::npos) << why;
    EXPECT_EQ(journal_state, journal_off);
    for (const std::string& f : {text, settings, fifo, link, hard}) std::remove(f.c_str());
}

// A large file that is no recording is refused from its first lines, not read whole.
TEST_F(Recording, ALargeFileThatIsNoRecordingIsRefusedFromItsStart) {
    std::string big = folder + "/big.bin";
    int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // 300 << 20 bytes, all zeros and without a single newline, so a reader that looked for the end
    // of the first line without a limit would go through the whole file.
    ASSERT_EQ(ftruncate(fd, off_t(300) << 20), 0);  // sparse: nothing to read but its length
    close(fd);
    char why[journal_reason_capacity];
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(open_replay(big.c_str(), "solo", "1.01", why));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(std::string(why), big + ": not a Zoltrane recording");
    EXPECT_LT(took, 0.2) << "300 MiB were read";
    std::remove(big.c_str());
}

// The earlier recording stands whole until the new one replaces it in one step.
TEST_F(Recording, AnEarlierRecordingIsReplacedWhole) {
    RunFigures first = record("solo", solo_settings, "enter @1 up +0.5 left @3 f10 @4 down enter");
    ASSERT_EQ(first.end, "normal");
    std::string earlier = read_file(path);
    // A mode the new file would be unlikely to get by itself, so finding it again at the end shows
    // that it was carried over from the earlier recording.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    char why[journal_reason_capacity];
    ASSERT_TRUE(open_recording(path.c_str(), "duel", "1.01", nullptr, why)) << why;
    EXPECT_EQ(read_file(path), earlier) << "nothing is written over it before the first write-out";
    record_settings(duel_settings, std::strlen(duel_settings));
    // The new header is at path as soon as the settings are recorded, before finish_journal. From
    // then on the earlier recording is gone.
    std::string replaced = read_file(path);
    EXPECT_EQ(replaced.rfind("zoltrane-recording 1\nprogram duel 1.01\nsettings ", 0), 0u) << replaced.substr(0, 80);
    finish_journal("");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    std::string listing;
    // The listing must be this one name exactly, so a temporary file under any name that ls shows
    // would fail the test.
    FILE* ls = popen(("ls " + folder).c_str(), "r");
    for (int c; (c = std::fgetc(ls)) != EOF;) listing += char(c);
    pclose(ls);
    EXPECT_EQ(listing, "run.zrec\n") << "no temporary file stays beside it";
}

// Where the replayed run and its recording part: one line with the line number.
TEST_F(Recording, AReplayThatDoesNotEndAsRecordedSaysWhere) {
    RunFigures live = record("solo", solo_settings, solo_keys);
    ASSERT_EQ(live.end, "normal");
    std::vector<std::string> lines = lines_of(read_file(path));
    // Lines count from one, so the size is also the line number of "end".
    int last = int(lines.size());  // "end"
    auto without_end = std::vector<std::string>(lines.begin(), lines.end() - 1);
    std::vector<std::string> more = lines;
    // Goes in before "end" and so takes its line number. The run is over by then, and the key is
    // left with nobody to ask for it.
    more.insert(more.end() - 1, "k 13");
    std::vector<std::string> failed = lines;
    // Only the end line differs, and the replay that reaches it is still expected to end as
    // "normal".
    failed.back() = "end fatal 13";  // the recorded run could not write its settings back
    std::vector<std::string> twice = lines;  // two recordings in one file
    twice.insert(twice.end(), lines.begin(), lines.end());
    std::vector<std::string> two_ends = lines;
    two_ends.push_back("end");
    // Another version alone is no reason to refuse or stop. It is named only when the run and the
    // recording part, as the last case expects.
    std::vector<std::string> other_version = lines;
    other_version[1] = "program solo 0.99";
    std::vector<std::string> changed = other_version;
    // Starts at the middle and moves to a clock reading, so a key put there is certain to be of
    // the wrong kind for what the run asks.
    int key_line = last / 2;
    while (changed[size_t(key_line)][0] != 'c') ++key_line;
    changed[size_t(key_line)] = "k 13";
    struct Case {
        std::vector<std::string> lines;
        std::string end;  // "normal", or the start of the line said
        const char* reason;
    } cases[] = {
        {without_end, "replay stopped at line " + std::to_string(last) + " ", "without its end line"},
        {more, "replay stopped at line " + std::to_string(last) + " ",
         "the run ended normally, before the recording did (it has a key next)"},
        {twice, "replay stopped at line " + std::to_string(last + 1) + " ", "the recording goes on after its end line"},
        {two_ends, "replay stopped at line " + std::to_string(last + 1) + " ", "the recording goes on after its end line"},
        {failed, "normal", ""},
        {other_version, "normal", ""},
        {changed, "replay stopped at line " + std::to_string(key_line + 1) + " ",
         "where the run takes a clock reading (recorded by solo 0.99, this is solo 1.01)"},
    };
    for (const Case& c : cases) {
        RunFigures figures = replay_text(*program_named("solo"), joined(c.lines));
        EXPECT_EQ(figures.end.rfind(c.end, 0), 0u) << figures.end;
        // An empty reason is found in any text, so for the "normal" cases only the check above
        // counts.
        EXPECT_NE(figures.end.find(c.reason), std::string::npos) << figures.end;
        EXPECT_EQ(journal_state, journal_off);
    }
}

// Values beyond what the header and the caller allow are refused at their line.
TEST_F(Recording, MoreThanTheHeaderOrTheCallerHoldsIsRefusedAtItsLine) {
    const char header[] = "zoltrane-recording 1\nprogram solo 1.01\n";
    // The header promises two bytes of settings and the "x" line holds three, so the line is
    // refused instead of going past the announced size.
    RunFigures figures = replay_text(*program_named("solo"), std::string(header) + "settings 2\nx 414243\nend\n");
    EXPECT_EQ(figures.end, "refused: the recording: the recording is damaged at line 4 (the settings text)");
    figures = replay_text(*program_named("solo"), std::string(header) + "settings none\nend\nend\n");
    EXPECT_EQ(figures.end, "replay stopped at line 5 of the recording: the recording goes on after its end line");

    std::string text = std::string(header) + "settings none\nw 1 2 3\nend\n";
    char why[journal_reason_capacity];
    ASSERT_TRUE(open_replay_text(text.data(), text.size(), "solo", "1.01", why)) << why;
    // Room for two codes where the line has three. The replay must stop instead of writing past
    // the array or dropping the third code.
    int codes[2];
    try {
        replay_waiting(codes, 2);
        ADD_FAILURE() << "three codes went into two";
    } catch (const ReplayStopped& stop) {
        EXPECT_EQ(stop.message, "replay stopped at line 4 of the recording: more waiting keys than the run looks at");
        EXPECT_FALSE(stop.clean);
    }
    close_replay();
}

// While a match runs the file is written out at least once a second, so that a
// kill loses little; the pending run of answers goes out once it is long.
TEST_F(Recording, TheFileIsWrittenOutEverySecond) {
    char why[journal_reason_capacity];
    ASSERT_TRUE(open_recording(path.c_str(), "solo", "1.01", nullptr, why)) << why;
    record_settings(nullptr, 0);
    note_clock(1);
    note_key(13);
    // Longer than the one second between write-outs, so the next value noted is due to write the
    // file.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    note_clock(2);
    std::string text = read_file(path);
    // The second reading is in the file as well, so the value that sets off a write-out goes out
    // with it. As long doubles, 1 is 0x8p-3 and 2 is 0x8p-2.
    EXPECT_NE(text.find("c 0x8p-3\nk 13\nc 0x8p-2\n"), std::string::npos) << text;
    // A count goes out when it reaches 1024, so 5000 empty looks give four full lines (4096) with
    // 904 still pending. Without that limit, one long wait would stay in memory and be lost in a
    // kill.
    for (int i = 0; i < 5000; ++i) note_waiting(nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    note_waiting(nullptr, 0);
    EXPECT_NE(read_file(path).find("e 1024\ne 1024\ne 1024\ne 1024\n"), std::string::npos);
    finish_journal("");
}

}  // namespace
