// solo and duel with their settings file end to end: the command line without a
// terminal, the default copied on first use, the line that explains a failure,
// --settings, a folder the player may not write, and files that must not be
// read whole.
#include <sys/stat.h>
#include <sys/wait.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include "tests/e2e/program_pane.h"

namespace fs = std::filesystem;

namespace {

// Fifteen values, each ended by CR LF: the form the tests expect the program to write back. The
// first line is three bytes long, and a test below relies on that when it puts another first value
// in front of test_settings + 3.
const char* const test_settings =
    "0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";

// Reads the bytes as they are, so CR LF pairs can be compared exactly. A file that can't be opened
// gives "", the same as an empty one.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The last line of a text, without its line end.
std::string last_line(const std::string& text) {
    // When the text is empty or all line ends, find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the result is "". The same wrap in the next line returns a text without a line end
    // whole. "a\nb\n\n" is trimmed to "a\nb" and gives "b".
    std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

// Where a program found at path (links resolved, as the kernel gives it) takes
// its shipped file from.
std::string shipped_from(const std::string& path, const std::string& file) {
    // canonical() needs the program to exist and throws if it doesn't. lexically_normal() then
    // folds the ".." parts as text only, so the shipped file itself need not exist.
    return (fs::canonical(path).parent_path() / ZT_DEFAULTS_FROM_PROGRAMS / file).lexically_normal().string();
}

// ---- the command line, with no terminal at all ----

struct Ran {
    // The exit code, or -1 when the shell didn't end by a normal exit.
    int status;
    std::string out, err;
};

class CommandLine : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/zt-cli-XXXXXX";
        // mkdtemp writes the real name into pattern. If it fails, dir stays empty and TearDown has
        // nothing to remove.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    // The program in an empty folder of its own, with a HOME of its own, standard
    // input from /dev/null and both outputs into files.
    Ran run(const std::string& program, const std::string& args) {
        // The paths are quoted but args is not, so the shell splits it into words and an empty
        // args passes none. XDG_CONFIG_HOME is unset so the tester's own value can't reach the
        // program. The home folder is only named, not made, which lets a test see whether the
        // program created it.
        std::string command = "unset XDG_CONFIG_HOME; cd '" + dir.string() + "' && HOME='" + dir.string() + "/home' '" + program + "' " +
                              args + " </dev/null >out 2>err";
        // system() returns a wait status, not the exit code: an exit with 64 has to be unpacked by
        // WEXITSTATUS before it can be compared.
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out"), slurp(dir / "err")};
    }
};

TEST_F(CommandLine, HelpVersionAndBadOptionsNeedNoTerminal) {
    struct Program {
        const char* path;
        const char* name;
        const char* file;
    } programs[] = {{SOLO_PROGRAM, "solo", "gamma.zt1"}, {DUEL_PROGRAM, "duel", "gamma.pal"}};
    for (const Program& p : programs) {
        std::string name = p.name;
        Ran version = run(p.path, "--version");
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, name + " (Zoltrane) " ZT_VERSION "\n");
        EXPECT_EQ(version.err, "");
        Ran short_version = run(p.path, "-V");
        EXPECT_EQ(short_version.status, 0);
        EXPECT_EQ(short_version.out, version.out);

        Ran help = run(p.path, "--help");
        EXPECT_EQ(help.status, 0);
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(help.out.rfind("Usage: " + name + " [--settings FILE]\n", 0), 0u) << help.out;
        for (std::string part : {std::string("  ./") + p.file + "\n", "  ~/.config/zoltrane/" + std::string(p.file),
                                 "(copied on first use from " + shipped_from(p.path, p.file) + ")\n", std::string("F10"),
                                 std::string("--settings FILE reads FILE")})
            EXPECT_NE(help.out.find(part), std::string::npos) << name << " --help lacks " << part << ":\n" << help.out;
        EXPECT_EQ(help.err, "");
        Ran short_help = run(p.path, "-h");
        EXPECT_EQ(short_help.status, 0);
        EXPECT_EQ(short_help.out, help.out);

        // Covers an unknown long option, a stray argument, --settings with its value missing or
        // empty, wrong-case short options, and two valid short options joined in one word.
        for (const char* bad : {"--bogus", "extra", "--settings", "--settings=", "-H", "-v", "-hV"}) {
            Ran wrong = run(p.path, bad);
            EXPECT_EQ(wrong.status, 64) << name << " " << bad;
            EXPECT_EQ(wrong.out, "") << bad;
            EXPECT_NE(wrong.err.find("Usage: " + name + " [--settings FILE]"), std::string::npos) << wrong.err;
        }

        // Playing needs a terminal: one line, exit 1, and the settings are not touched.
        std::ofstream(dir / p.file, std::ios::binary) << "x";
        Ran play = run(p.path, "");
        EXPECT_EQ(play.status, 1);
        EXPECT_EQ(play.err.rfind(name + ": ", 0), 0u) << play.err;
        EXPECT_EQ(std::count(play.err.begin(), play.err.end(), '\n'), 1) << play.err;
        EXPECT_EQ(slurp(dir / p.file), "x");
        EXPECT_FALSE(fs::exists(dir / "home"));
        fs::remove(dir / p.file);
    }
}

// ---- real runs in a pane ----

// A program installed in a prefix of its own (bin/ and the data folder the
// build's layout gives, share/zoltrane/ by default), run from an empty folder
// with its own HOME.
class SettingsRun : public ProgramPane {
protected:
    // TEST_F builds its fixture without arguments, so the program, its settings file and the line
    // count come from the small classes derived from this one.
    SettingsRun(const char* program, const char* file, int lines)
        : ProgramPane(program, file), file(file), lines(lines) {}
    const char* const file;
    const int lines;
    fs::path prefix, cwd, home;

    void SetUp() override {
        ProgramPane::SetUp();
        // A skip raised in the base SetUp only returns from that function; without this check the
        // folders would be made anyway.
        if (IsSkipped()) return;
        chmod(folder.c_str(), 0755);  // a player who is not root may pass
        prefix = fs::path(folder) / "prefix";
        cwd = fs::path(folder) / "cwd";
        // Only the name is set. The folder is left unmade because the tests check whether the
        // program creates it.
        home = fs::path(folder) / "home";
        fs::create_directories(prefix / "bin");
        fs::create_directories(cwd);
        // The program runs from this copy, so it looks for its shipped file inside the prefix,
        // where there is none until ship_default() is called.
        fs::copy_file(program, prefix / "bin" / fs::path(program).filename());
    }
    void TearDown() override {
        // The session is stopped before its folder is removed, so the program isn't left running
        // in a folder that is being deleted.
        tmux_stop(tmux);
        if (!folder.empty()) fs::remove_all(folder);
        folder.clear();
    }
    std::string installed() const { return (prefix / "bin" / fs::path(program).filename()).string(); }
    // With the default layout, prefix/bin/../share/zoltrane becomes prefix/share/zoltrane, the
    // spelling the error message is compared with.
    fs::path shipped() const { return (prefix / "bin" / ZT_DEFAULTS_FROM_PROGRAMS).lexically_normal(); }
    void ship_default() {
        fs::create_directories(shipped());
        fs::copy_file(fs::path(ZT_DATA_DIR) / file, shipped() / file);
    }
    // Runs "env... program args" in cwd, stderr into a file, the exit status noted.
    void run(const std::string& args, const std::string& before = "") {
        // before stands after the variable settings, so it can be a wrapper command that passes
        // them on. The shell opens err and exit_status itself, so both can be written even when
        // the program runs as a player with fewer rights. The semicolon before echo records the
        // status of failed runs too.
        std::string command = "unset XDG_CONFIG_HOME; cd '" + cwd.string() + "' && HOME='" + home.string() + "' " + before + " '" +
                              installed() + "' " + args + " 2>'" + folder + "/err'; echo $? > '" + folder +
                              "/exit_status'";
        // A fatal assertion leaves only this helper, so callers wrap run() in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(tmux_start(tmux, command, 80, 50));
    }
    std::string errors() const { return slurp(fs::path(folder) / "err"); }
    int exit_status() {
        int status = -1;
        EXPECT_TRUE(wait_exit(status)) << tmux_capture(tmux);
        return status;
    }
    void quit() {
        // The keys are sent only once the menu title is on screen. Leaving through the menu is
        // also when the settings are written back.
        ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
        keys({"Down", "Enter"});
    }
    std::string normal(const char* text) const {  // the first `lines` lines of text
        std::string all = text;
        size_t at = 0;
        for (int i = 0; i < lines; ++i) at = all.find('\n', at) + 1;
        return all.substr(0, at);
    }

    void copies_the_default_on_first_use() {
        ship_default();
        ASSERT_NO_FATAL_FAILURE(run(""));
        ASSERT_NO_FATAL_FAILURE(quit());
        // Waits for the program to end, so the files below are checked in their final state.
        EXPECT_EQ(exit_status(), 0) << errors();
        fs::path copy = home / ".config/zoltrane" / file;
        EXPECT_EQ(slurp(copy), slurp(fs::path(ZT_DATA_DIR) / file));
        struct stat st;
        ASSERT_EQ(stat((home / ".config/zoltrane").c_str(), &st), 0);
        // The mask keeps the set-id and sticky bits in the comparison along with the permissions:
        // the folder and the copy must be open to the player alone.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(fs::is_empty(cwd)) << "nothing lands in the current folder";
        EXPECT_EQ(errors(), "");
    }
    void says_where_it_looked() {
        // ship_default() is left out on purpose, so all three places are without the file.
        ASSERT_NO_FATAL_FAILURE(run(""));
        EXPECT_EQ(exit_status(), 2);
        std::string said = errors();
        // The match stops at the colon, so the source line number after it may change freely. The
        // exit status is the same number as the runtime error.
        EXPECT_NE(said.find("Runtime error 002 at frontend/settings_file.cpp:"), std::string::npos) << said;
        EXPECT_EQ(last_line(said), std::string(fs::path(program).filename()) + ": cannot read settings: " + file +
                                       ": No such file or directory (looked in ., ~/.config/zoltrane, " +
                                       shipped().string() + ")");
        EXPECT_TRUE(fs::is_empty(cwd));
        EXPECT_FALSE(fs::exists(home));
    }
};

class SoloRun : public SettingsRun {
protected:
    SoloRun() : SettingsRun(SOLO_PROGRAM, "gamma.zt1", 15) {}
};
class DuelRun : public SettingsRun {
protected:
    DuelRun() : SettingsRun(DUEL_PROGRAM, "gamma.pal", 14) {}
};

TEST_F(SoloRun, CopiesTheDefaultOnFirstUse) { copies_the_default_on_first_use(); }
TEST_F(DuelRun, CopiesTheDefaultOnFirstUse) { copies_the_default_on_first_use(); }
TEST_F(SoloRun, WithNoFileAnywhereSaysWhereItLooked) { says_where_it_looked(); }
TEST_F(DuelRun, WithNoFileAnywhereSaysWhereItLooked) { says_where_it_looked(); }

TEST_F(SoloRun, SettingsOptionReadsAndWritesThatFile) {
    // A decoy in the current folder, which is searched when no option is given. It must be neither
    // used nor rewritten.
    std::ofstream(cwd / "gamma.zt1", std::ios::binary) << "untouched";
    fs::create_directories(fs::path(folder) / "mine");
    // Ten lines only, with a bare LF after the first and a blank before the third. The comparison
    // below expects CR LF throughout, no blank, and the five absent values filled in as 0.
    std::ofstream(fs::path(folder) / "mine/my.zt1", std::ios::binary) << "0\n4\r\n 2\r\n15\r\n14\r\n9\r\n10\r\n0\r\n0\r\n10\r\n";
    ASSERT_NO_FATAL_FAILURE(run("--settings ../mine/my.zt1"));
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(exit_status(), 0) << errors();
    EXPECT_EQ(slurp(fs::path(folder) / "mine/my.zt1"), test_settings) << "read, then written back in the normal form";
    EXPECT_EQ(slurp(cwd / "gamma.zt1"), "untouched");
}

// The player is nobody when the tests run as root, who may write anything.
std::string as_player() {
    // Without root the tester is already held by file permissions, so no wrapper is needed. The
    // "--" ends setpriv's own options, and run() puts the program right after it.
    if (geteuid() != 0) return "";
    return "setpriv --reuid=65534 --regid=65534 --clear-groups --";
}

TEST_F(SoloRun, AFolderThePlayerMayNotWriteKeepsAWritableFileInPlace) {
    if (geteuid() == 0 && std::system("setpriv --help >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    // The extra sixteenth line makes the file longer than what is written back, so the test also
    // shows that the old end is cut off.
    std::ofstream(cwd / "gamma.zt1", std::ios::binary) << test_settings << "old tail\r\n";
    if (geteuid() == 0) {
        ASSERT_EQ(chown((cwd / "gamma.zt1").c_str(), 65534, 65534), 0);
    }
    // As root, the folder stays root's and 0755 already keeps the player from writing in it.
    // Otherwise the tester owns it and must give up the write bit.
    chmod(cwd.c_str(), geteuid() == 0 ? 0755 : 0555);
    struct stat before, after;
    ASSERT_EQ(stat((cwd / "gamma.zt1").c_str(), &before), 0);
    ASSERT_NO_FATAL_FAILURE(run("", as_player()));
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(exit_status(), 0) << errors();
    EXPECT_EQ(slurp(cwd / "gamma.zt1"), test_settings);
    ASSERT_EQ(stat((cwd / "gamma.zt1").c_str(), &after), 0);
    // The same inode means the file was rewritten in place, not replaced by a new one under its
    // name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(fs::directory_iterator(cwd)->path().filename(), "gamma.zt1");
    // Gives the write bit back, which TearDown needs to delete the file inside.
    chmod(cwd.c_str(), 0755);
}

TEST_F(SoloRun, AFileMadeReadOnlyDuringTheRunIsReportedInWords) {
    if (geteuid() == 0 && std::system("setpriv --help >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    // Skips the "0\r\n" of test_settings, so only the first value differs. Had the program written
    // anything, the comparison at the end would show it.
    std::ofstream(cwd / "gamma.zt1", std::ios::binary) << "1\r\n" << test_settings + 3;
    if (geteuid() == 0) {
        // Here the player owns the folder too, so only the file's own mode stands in the way of
        // the write.
        ASSERT_EQ(chown(cwd.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown((cwd / "gamma.zt1").c_str(), 65534, 65534), 0);
    }
    ASSERT_NO_FATAL_FAILURE(run("", as_player()));
    ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    // Done after the menu appears, when the settings have been read, and before the keys that
    // write them. That is why quit() isn't used here: it would leave no gap for this step.
    chmod((cwd / "gamma.zt1").c_str(), 0444);
    keys({"Down", "Enter"});
    EXPECT_EQ(exit_status(), 13);
    std::string said = errors();
    EXPECT_NE(said.find("Runtime error 013 at frontend/settings_file.cpp:"), std::string::npos) << said;
    EXPECT_EQ(last_line(said), "solo: cannot write settings: gamma.zt1: Permission denied");
    EXPECT_EQ(slurp(cwd / "gamma.zt1"), "1\r\n" + std::string(test_settings + 3));
}

// Peak memory of a process, from its status.
long peak_kib(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    // A line such as "VmHWM:    5120 kB" gives 5120: atol skips the blanks and stops at the unit.
    // A process that is gone, or a status without this line, gives -1.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Once 6.9 s and 2.1 GB for 2 GiB of NULs after the lines.
TEST_F(SoloRun, AHugeFileAndAnEndlessOneAnswerAtOnce) {
    std::ofstream(cwd / "big", std::ios::binary) << test_settings;
    // Growing the file this way leaves a hole that reads as NULs and takes hardly any disk space.
    // The cast comes before the shift because 2 << 30 doesn't fit a 32-bit int.
    ASSERT_EQ(truncate((cwd / "big").c_str(), off_t(2) << 30), 0);
    auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(run("--settings big"));
    ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Must be read while the menu is still up, since the process's entry in /proc goes away with
    // it.
    long kib = peak_kib(program_pid());
    std::printf("2 GiB sparse file: menu after %.3f s, peak memory %ld KiB\n", seconds, kib);
    EXPECT_LT(seconds, 1.0);
    EXPECT_GT(kib, 0);
    // 51200 KiB is a small part of the file's 2097152 KiB, so reading it whole would fail here.
    EXPECT_LT(kib, 50 * 1024);
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(exit_status(), 0) << errors();
    struct stat st;
    ASSERT_EQ(stat((cwd / "big").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(std::strlen(test_settings))) << "written back in the normal form";
    // Ends the first session so that run() can start a second one under the same tmux.
    tmux_stop(tmux);

    fs::create_symlink("/dev/zero", cwd / "zero");
    // The first run left its status here. Removing it makes sure the status read next comes from
    // the second run.
    std::remove((fs::path(folder) / "exit_status").c_str());
    start = std::chrono::steady_clock::now();
    // The link leads to a device that never reaches an end of file, so the program has to refuse
    // it by its kind; the time limit below covers the whole run.
    ASSERT_NO_FATAL_FAILURE(run("--settings zero"));
    EXPECT_EQ(exit_status(), 22);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("a link to /dev/zero: refused after %.3f s\n", seconds);
    EXPECT_LT(seconds, 1.0);
    EXPECT_EQ(last_line(errors()), "solo: cannot read settings: zero: a device, not a regular file");
}

}  // namespace
