// The settings file on disk: where it is looked for, what is refused before it
// is read, a bounded read that gives what the whole file gives, and a writer
// that keeps links, modes and owners and leaves the old file or the new one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <csignal>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "scripted/scripted.h"
#include "frontend/frontend.h"
#include "frontend/settings.h"
#include "duel/duel.h"
#include "solo/solo.h"

namespace fs = std::filesystem;

namespace {

const char* const normal_text =
    "1\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n12\r\n0\r\n10\r\n3\r\n1\r\n-5\r\n50\r\n4\r\n";
const char* const other_text =
    "2\r\n5\r\n3\r\n14\r\n13\r\n8\r\n20\r\n6\r\n1\r\n11\r\n4\r\n0\r\n7\r\n60\r\n5\r\n";
constexpr uid_t nobody = 65534;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void spill(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The settings as the file's normal form, to compare whole records.
std::string normal_form(const Settings& s) {
    char text[settings_text_capacity];
    format_settings(s, max_settings_lines, text);
    return text;
}

FatalExit outcome(const std::function<void()>& call) {
    try {
        call();
    } catch (const FatalExit& exit) {
        return exit;
    }
    return {0, "", ""};
}

// A temporary folder as the current one, with the environment the lookup
// reads set aside and given back.
class SettingsOnDisk : public ::testing::Test {
protected:
    fs::path dir, home;
    char old_cwd[4096];
    std::string saved[2];
    bool had[2];
    const char* names[2] = {"HOME", "XDG_CONFIG_HOME"};

    void SetUp() override {
        script_reset();
        settings_program = solo_program.name;
        char pattern[] = "/tmp/zt-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        home = dir / "home";
        for (int i = 0; i < 2; ++i) {
            const char* v = std::getenv(names[i]);
            had[i] = v != nullptr;
            saved[i] = v ? v : "";
        }
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        fs::create_directory(dir / "cwd");
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir((dir / "cwd").c_str()), 0);
        settings = Settings{};
    }
    void TearDown() override {
        EXPECT_EQ(chdir(old_cwd), 0);
        for (int i = 0; i < 2; ++i) {
            if (had[i]) setenv(names[i], saved[i].c_str(), 1);
            else unsetenv(names[i]);
        }
        // Folders a test made unwritable must be opened again to be removed.
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(dir, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0700);
        fs::remove_all(dir, ignored);
    }
    std::string at(const fs::path& name) const { return (dir / name).string(); }
    std::vector<std::string> entries(const fs::path& folder) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }
};

// What a child process ended with: its exit code (128 + the signal that ended
// it) and what it wrote to the pipe it was given.
struct ChildEnd {
    int code;
    std::string said;
};

// Runs body in a child process, which ends it with _exit.
ChildEnd in_child(const std::function<void(int said)>& body) {
    int link[2];
    if (pipe(link) != 0) return {-1, ""};
    pid_t child = fork();
    if (child == 0) {
        close(link[0]);
        body(link[1]);
        _exit(0);
    }
    close(link[1]);
    ChildEnd end{0, ""};
    char chunk[256];
    for (ssize_t got; (got = read(link[0], chunk, sizeof chunk)) > 0;) end.said.append(chunk, size_t(got));
    close(link[0]);
    int status = 0;
    waitpid(child, &status, 0);
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return end;
}

// In a child: text to the pipe, then the exit code.
[[noreturn]] void say_and_exit(int said, const std::string& text, int code) {
    if (write(said, text.data(), text.size()) < 0) _exit(101);
    _exit(code);
}

// A child traced from just before its call, as a debugger traces: each
// system call stops it on the way in and on the way out, so a test may stop or
// end it between any two of them.
struct Traced {
    pid_t pid;
    long last_call;  // the number of the system call it last went into
    int status;      // its last stop, or how it ended
    bool ended;
};

Traced traced_child(const std::function<void()>& call) {
    Traced child{fork(), -1, 0, false};
    if (child.pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(102);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE}) std::signal(s, SIG_DFL);
        raise(SIGSTOP);
        _exit(outcome(call).code);
    }
    waitpid(child.pid, &child.status, 0);
    child.ended = !WIFSTOPPED(child.status);
    if (!child.ended) ptrace(PTRACE_SETOPTIONS, child.pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    return child;
}

// Runs the child on to the end of its next system call; false when it ended instead.
bool next_call_done(Traced& child) {
    for (long deliver = 0;;) {
        if (ptrace(PTRACE_SYSCALL, child.pid, nullptr, reinterpret_cast<void*>(deliver)) != 0) return false;
        waitpid(child.pid, &child.status, 0);
        if (!WIFSTOPPED(child.status)) {
            child.ended = true;
            return false;
        }
        deliver = WSTOPSIG(child.status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(child.status);  // a signal of its own
        if (deliver) continue;
        __ptrace_syscall_info info;
        ptrace(PTRACE_GET_SYSCALL_INFO, child.pid, reinterpret_cast<void*>(sizeof info), &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) child.last_call = long(info.entry.nr);
        if (info.op == PTRACE_SYSCALL_INFO_EXIT) return true;
    }
}

// Whether the process comes to wait inside the system call within a few
// seconds; false at once when it ends instead.
bool waits_in(pid_t pid, long call) {
    std::string proc = "/proc/" + std::to_string(pid);
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream in(proc + "/syscall");
        long now = -1;
        if (in >> now && now == call) return true;
        std::ifstream stat(proc + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t name_end = line.rfind(')');
        if (name_end == std::string::npos || line.compare(name_end, 3, ") Z") == 0) return false;
        usleep(5000);
    }
    return false;
}

// Whether the child ends within a few seconds; its status then.
bool ends_soon(pid_t pid, int& status) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        usleep(5000);
    }
    return false;
}

// Runs call in a child process as an ordinary player (nobody, when the tests run
// as root, who may write anything), and gives its fatal error code (0: none)
// and the line in words.
int as_player(const std::function<void()>& call, std::string* detail = nullptr) {
    ChildEnd end = in_child([&](int said) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(100);
        FatalExit exit = outcome(call);
        say_and_exit(said, exit.detail, exit.code);
    });
    if (detail) *detail = end.said;
    return end.code;
}

// Makes path the player's: nobody's when the tests run as root.
void give_to_player(const fs::path& path) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(path.c_str(), nobody, nobody), 0);
    }
}

// ---- where the file is ----

class Lookup : public SettingsOnDisk {
protected:
    std::string program() const { return at("prefix/bin/solo"); }  // only its folder counts
    // The data folder the build's layout gives (prefix/share/zoltrane by default).
    std::string shipped() const { return (dir / "prefix/bin" / ZT_DEFAULTS_FROM_PROGRAMS).lexically_normal().string(); }
    void ship_default(const std::string& text = normal_text) {
        fs::create_directories(shipped());
        spill(shipped() + "/gamma.zt1", text);
    }
    std::string located() {
        char path[settings_path_capacity];
        locate_settings("gamma.zt1", program().c_str(), path);
        return path;
    }
};

TEST_F(Lookup, TheFirstPlaceHoldingTheFileWins) {
    ship_default(other_text);
    fs::create_directories(home / ".config/zoltrane");
    spill(home / ".config/zoltrane/gamma.zt1", normal_text);
    fs::create_directories(dir / "xdg/zoltrane");
    spill(dir / "xdg/zoltrane/gamma.zt1", normal_text);

    EXPECT_EQ(located(), home.string() + "/.config/zoltrane/gamma.zt1") << "HOME when XDG is unset";
    for (const char* ignored : {"", "xdg", "./xdg"}) {  // empty or relative: not a place to look
        setenv("XDG_CONFIG_HOME", ignored, 1);
        EXPECT_EQ(located(), home.string() + "/.config/zoltrane/gamma.zt1") << "XDG_CONFIG_HOME=" << ignored;
    }
    setenv("XDG_CONFIG_HOME", at("xdg").c_str(), 1);
    EXPECT_EQ(located(), at("xdg/zoltrane/gamma.zt1"));

    spill("gamma.zt1", normal_text);
    EXPECT_EQ(located(), "gamma.zt1") << "the current folder first";
    // A name there that cannot be read still belongs to the current folder: it is
    // reported, not passed over for another file.
    fs::remove("gamma.zt1");
    fs::create_symlink("nowhere", "gamma.zt1");
    EXPECT_EQ(located(), "gamma.zt1");
    FatalExit exit = outcome([] { read_settings("gamma.zt1", 15); });
    EXPECT_EQ(exit.code, 2);
    EXPECT_EQ(exit.detail, "solo: cannot read settings: gamma.zt1: No such file or directory");
    EXPECT_EQ(slurp(shipped() + "/gamma.zt1"), other_text) << "the default is never written";
}

TEST_F(Lookup, TheDefaultIsCopiedIntoAPrivateFolderOnFirstUse) {
    ship_default("1\r\n4\r\n2\r\n");  // short, and copied as it stands
    mode_t mask = umask(022);
    std::string path = located();
    umask(mask);
    EXPECT_EQ(path, home.string() + "/.config/zoltrane/gamma.zt1");
    EXPECT_EQ(slurp(path), "1\r\n4\r\n2\r\n");
    struct stat st;
    for (const fs::path& folder : {home, home / ".config", home / ".config/zoltrane"}) {
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(home / ".config/zoltrane"), std::vector<std::string>{"gamma.zt1"});

    // The copy is the player's from now on: a second start keeps what was saved.
    spill(path, other_text);
    EXPECT_EQ(located(), path);
    EXPECT_EQ(slurp(path), other_text);

    // An XDG folder that exists keeps its mode; only the new one is made private.
    fs::create_directory(dir / "xdg");
    chmod(at("xdg").c_str(), 0755);
    setenv("XDG_CONFIG_HOME", at("xdg").c_str(), 1);
    EXPECT_EQ(located(), at("xdg/zoltrane/gamma.zt1"));
    ASSERT_EQ(stat(at("xdg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat(at("xdg/zoltrane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Lookup, NothingAnywhereIsError2WithThePlacesLookedIn) {
    FatalExit exit = outcome([&] { located(); });
    EXPECT_EQ(exit.code, error_file_not_found);
    EXPECT_EQ(exit.report.rfind("Runtime error 002 at frontend/settings_file.cpp:", 0), 0u) << exit.report;
    EXPECT_EQ(exit.detail, "solo: cannot read settings: gamma.zt1: No such file or directory (looked in ., "
                           "~/.config/zoltrane, " + shipped() + ")");
    EXPECT_FALSE(fs::exists(home)) << "nothing is made when there is nothing to copy";

    unsetenv("HOME");  // no per-user place at all: a shipped default has nowhere to go
    ship_default();
    exit = outcome([&] { located(); });
    EXPECT_EQ(exit.code, error_file_not_found);
    EXPECT_EQ(exit.detail, "solo: cannot read settings: gamma.zt1: No such file or directory (looked in ., " +
                               shipped() + ")");
    settings_program = duel_program.name;  // each program says its own name
    exit = outcome([] {
        char path[settings_path_capacity];
        locate_settings("gamma.pal", nullptr, path);
    });
    EXPECT_EQ(exit.detail, "duel: cannot read settings: gamma.pal: No such file or directory (looked in .)");
}

// The way from the programs' folder to the data folder, as layouts give it.
TEST(ShippedFolder, EachDotDotTakesOneNameOffTheProgramsFolder) {
    struct Case {
        const char* program;
        const char* way;
        const char* folder;  // null: none
    } cases[] = {
        {"/usr/local/bin/solo", "../share/zoltrane", "/usr/local/share/zoltrane"},
        {"/usr/games/duel", "../share/games/zoltrane", "/usr/share/games/zoltrane"},
        {"/opt/zoltrane/bin/solo", "../../../usr/share/zoltrane", "/usr/share/zoltrane"},
        {"/bin/solo", "../share/zoltrane", "/share/zoltrane"},
        {"/solo", "../share/zoltrane", nullptr},  // nothing above /
        {"/usr/bin/solo", "../../../share/zoltrane", nullptr},
        {"/x/bin/solo", "data", "/x/bin/data"},
        {"/x/bin/solo", "..", "/x"},
        {"/x/bin/solo", "..data/zoltrane", "/x/bin/..data/zoltrane"},  // a name, not a step up
        {"bin/solo", "../share/zoltrane", nullptr},  // not the kernel's path
    };
    for (const Case& c : cases) {
        char folder[settings_path_capacity] = "untouched";
        bool found = shipped_folder(c.program, c.way, folder);
        EXPECT_EQ(found, c.folder != nullptr) << c.program << " " << c.way;
        if (found && c.folder) {
            EXPECT_STREQ(folder, c.folder) << c.program << " " << c.way;
        }
    }
    char folder[settings_path_capacity];
    std::string deep = "/" + std::string(settings_path_capacity, 'd') + "/bin/solo";
    EXPECT_FALSE(shipped_folder(deep.c_str(), "../share/zoltrane", folder)) << "too long a path";
}

TEST_F(Lookup, ACopyThatCannotBeMadeIsAWriteError) {
    ship_default();
    chmod(dir.c_str(), 0755);
    fs::create_directory(home);
    give_to_player(home);
    chmod(home.c_str(), 0500);
    std::string detail;
    EXPECT_EQ(as_player([&] { located(); }, &detail), EACCES);
    EXPECT_EQ(detail, "solo: cannot write settings: ~/.config: Permission denied");
    EXPECT_EQ(entries(home), std::vector<std::string>{});
}

// ---- reading ----

class Reading : public SettingsOnDisk {};

TEST_F(Reading, OnlyRegularFilesAreReadAndNothingWaits) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);  // no writer: an open or read would wait for ever
    fs::create_directory(dir / "folder");
    fs::create_symlink("/dev/zero", dir / "zero");  // never ends
    fs::create_symlink("fifo", dir / "to-fifo");
    struct Case {
        const char* name;
        int code;
        const char* reason;
    } cases[] = {
        {"fifo", error_not_regular, "a FIFO, not a regular file"},
        {"to-fifo", error_not_regular, "a FIFO, not a regular file"},
        {"zero", error_not_regular, "a device, not a regular file"},
        {"folder", EISDIR, "Is a directory"},
    };
    alarm(10);  // a read that blocks fails the run instead of hanging it
    for (const Case& c : cases) {
        settings.speed = 77;
        FatalExit exit = outcome([&] { read_settings(at(c.name).c_str(), 15); });
        EXPECT_EQ(exit.code, c.code) << c.name;
        EXPECT_EQ(exit.detail, "solo: cannot read settings: " + at(c.name) + ": " + c.reason);
        EXPECT_EQ(settings.speed, 77) << "a refused file changed the settings";
    }
    alarm(0);
}

TEST_F(Reading, AHugeSparseFileIsReadOnlyAsFarAsItsLines) {
    spill(dir / "big", normal_text);
    ASSERT_EQ(truncate(at("big").c_str(), off_t(2) << 30), 0);  // 2 GiB of NULs after the lines
    read_settings(at("big").c_str(), 15);
    EXPECT_EQ(normal_form(settings), normal_text);

    // NULs first: the parser skips them, so lines beyond the prefix could still
    // come. Such a file is refused rather than read differently.
    spill(dir / "nuls", "");
    ASSERT_EQ(truncate(at("nuls").c_str(), off_t(2) << 30), 0);
    settings.speed = 77;
    FatalExit exit = outcome([&] { read_settings(at("nuls").c_str(), 15); });
    EXPECT_EQ(exit.code, error_too_large);
    EXPECT_EQ(exit.report.rfind("Runtime error 027 at frontend/settings_file.cpp:", 0), 0u) << exit.report;
    EXPECT_EQ(exit.detail, "solo: cannot read settings: " + at("nuls") + ": its lines run on past the first MiB");
    EXPECT_EQ(settings.speed, 77);
}

// Past the prefix only a file whose lines could still change is refused; every
// other file gives exactly what parsing it whole gives.
TEST_F(Reading, TheBoundedReadGivesWhatTheWholeFileGives) {
    const size_t cap = settings_read_capacity;
    std::string tail_lf(normal_text);
    std::replace(tail_lf.begin(), tail_lf.end(), '\r', ' ');  // LF ends, blanks before them
    struct Body {
        const char* name;
        std::string text;
        int line_count;
        bool complete;  // holds every line the read needs, its last one ended
    } bodies[] = {
        {"normal", normal_text, 15, true},
        {"fourteen of fifteen", normal_text, 14, true},
        {"LF ends with blanks", tail_lf, 15, true},
        {"five lines and junk", "1\r\n2\r\n3\r\n4\r\n5 and more", 15, false},
        {"a bad last value", std::string(normal_text).substr(0, 40) + "x\r\n", 15, true},
        {"ends with 26", "7\r\n\x1a\r\n8\r\n", 15, true},
    };
    // Nothing, junk, and NULs with values on the same line and on a line after.
    const std::string after[] = {"", "zzz", std::string(100, '\0') + "9\r\n", std::string(100, '\0') + "\r\n9\r\n"};
    std::mt19937 random(7);
    for (const Body& b : bodies) {
        for (const std::string& rest : after) {
            for (int shift : {-40, -9, -4, -3, -2, -1, 0, 1, 2, 3, 4, 6, 9}) {
                size_t padding = cap - b.text.size() + size_t(shift);
                if (shift > 2) padding += random() % 5000;
                std::string file = std::string(padding, " \r\n\t\0"[random() % 5]) + b.text + rest;
                Settings whole{};
                int whole_code = parse_settings(file.data(), file.size(), b.line_count, whole);
                spill(dir / "f", file);
                settings = Settings{};
                settings.speed = 77;
                FatalExit exit = outcome([&] { read_settings(at("f").c_str(), b.line_count); });
                std::string where = std::string(b.name) + ", shift " + std::to_string(shift) + ", " +
                                    std::to_string(rest.size()) + " bytes after";
                if (exit.code == error_too_large) {
                    EXPECT_GT(file.size(), cap) << where;
                    EXPECT_FALSE(b.complete && padding + b.text.size() <= cap) << where << ": its lines were all read";
                    continue;
                }
                ASSERT_EQ(exit.code, whole_code) << where;
                if (whole_code == 0) {
                    clamp_settings(whole);
                    EXPECT_EQ(normal_form(settings), normal_form(whole)) << where;
                }
            }
        }
    }
}

// Where the read must stop: the last line's CR inside the prefix is enough,
// the last number reaching its edge is not.
TEST_F(Reading, TheLastLineDecidesWhereTheCapLies) {
    const size_t cap = settings_read_capacity, length = std::strlen(normal_text);
    for (size_t end : {cap, cap + 1}) {  // the last LF at or past the cap
        spill(dir / "f", std::string(end - length, ' ') + normal_text + std::string(cap, ' '));
        FatalExit exit = outcome([&] { read_settings(at("f").c_str(), 15); });
        EXPECT_EQ(exit.code, 0) << end - cap;
        EXPECT_EQ(normal_form(settings), normal_text);
    }
    // The last CR past the cap: the last number could go on past it.
    spill(dir / "f", std::string(cap + 2 - length, ' ') + normal_text + std::string(cap, ' '));
    EXPECT_EQ(outcome([&] { read_settings(at("f").c_str(), 15); }).code, error_too_large);
}

// ---- writing ----

class Writing : public SettingsOnDisk {
protected:
    void SetUp() override {
        SettingsOnDisk::SetUp();
        chmod(dir.c_str(), 0755);  // the player may pass through
        parse_settings(other_text, std::strlen(other_text), 15, settings);
    }
    ino_t inode(const fs::path& path) const {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(Writing, LinksStayAndTheirTargetGetsTheValues) {
    fs::create_directories(dir / "real");
    spill(dir / "real/gamma.zt1", normal_text);
    chmod(at("real/gamma.zt1").c_str(), 0604);
    fs::create_directories(dir / "cwd/links");
    fs::create_symlink("../../real/gamma.zt1", dir / "cwd/links/one");  // relative to its own folder
    fs::create_symlink(dir / "cwd/links/one", dir / "cwd/two");          // a link to a link
    ASSERT_EQ(link(at("real/gamma.zt1").c_str(), at("hard").c_str()), 0);
    ino_t before = inode(dir / "real/gamma.zt1");

    write_settings("two", 15);
    EXPECT_TRUE(fs::is_symlink(dir / "cwd/two"));
    EXPECT_TRUE(fs::is_symlink(dir / "cwd/links/one"));
    EXPECT_EQ(slurp(dir / "real/gamma.zt1"), other_text);
    EXPECT_EQ(slurp(dir / "hard"), other_text) << "the hard link sees the new values";
    EXPECT_EQ(inode(dir / "real/gamma.zt1"), before);
    struct stat st;
    ASSERT_EQ(stat(at("real/gamma.zt1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_nlink, 2u);

    // Without the hard link the file is replaced whole, and still through the links.
    fs::remove(dir / "hard");
    spill(dir / "real/gamma.zt1", normal_text);
    write_settings("two", 15);
    EXPECT_TRUE(fs::is_symlink(dir / "cwd/two"));
    EXPECT_EQ(slurp(dir / "real/gamma.zt1"), other_text);
    ASSERT_EQ(stat(at("real/gamma.zt1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(entries(dir / "real"), std::vector<std::string>{"gamma.zt1"});

    // A dangling link: the file is made where it points.
    fs::create_symlink("made", dir / "cwd/dangling");
    write_settings("dangling", 15);
    EXPECT_TRUE(fs::is_symlink(dir / "cwd/dangling"));
    EXPECT_EQ(slurp(dir / "cwd/made"), other_text);

    fs::create_symlink("loop", dir / "cwd/loop");
    FatalExit exit = outcome([] { write_settings("loop", 15); });
    EXPECT_EQ(exit.code, ELOOP);
}

TEST_F(Writing, OnlyARegularFileIsWrittenAndNothingWaits) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);  // no reader: opening it could wait
    fs::create_symlink(dir / "fifo", dir / "cwd/to-fifo");
    fs::create_symlink("/dev/full", dir / "cwd/to-full");
    fs::create_directory(dir / "cwd/folder");
    struct Case {
        const char* name;
        int code;
        std::string detail;
    } cases[] = {
        {"to-fifo", error_not_regular, at("fifo") + ": a FIFO, not a regular file"},
        {"to-full", error_not_regular, "/dev/full: a device, not a regular file"},
        {"folder", EISDIR, "folder: Is a directory"},
    };
    alarm(10);
    for (const Case& c : cases) {
        FatalExit exit = outcome([&] { write_settings(c.name, 15); });
        EXPECT_EQ(exit.code, c.code) << c.name;
        EXPECT_EQ(exit.detail, "solo: cannot write settings: " + c.detail);
    }
    alarm(0);
    EXPECT_TRUE(fs::is_symlink(dir / "cwd/to-full"));
    EXPECT_TRUE(fs::is_empty(dir / "cwd/folder"));
}

TEST_F(Writing, AnotherOwnersFileIsRewrittenInPlaceAndKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to write a file that another user owns";
    spill(dir / "gamma.zt1", normal_text);
    chmod(at("gamma.zt1").c_str(), 0666);
    give_to_player(dir / "gamma.zt1");
    ino_t before = inode(dir / "gamma.zt1");
    write_settings(at("gamma.zt1").c_str(), 15);
    struct stat st;
    ASSERT_EQ(stat(at("gamma.zt1").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody);
    EXPECT_EQ(st.st_ino, before);
    EXPECT_EQ(slurp(dir / "gamma.zt1"), other_text);
}

// Our own file of another group is replaced whole, and the new one keeps that
// group rather than taking ours.
TEST_F(Writing, AFileOfAnotherGroupKeepsItsGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file a group it is not in";
    spill(dir / "gamma.zt1", normal_text);
    chmod(at("gamma.zt1").c_str(), 0640);
    ASSERT_EQ(chown(at("gamma.zt1").c_str(), geteuid(), gid_t(nobody)), 0);
    ASSERT_NE(getegid(), gid_t(nobody));
    ino_t before = inode(dir / "gamma.zt1");
    write_settings(at("gamma.zt1").c_str(), 15);
    struct stat st;
    ASSERT_EQ(stat(at("gamma.zt1").c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before) << "replaced whole";
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_gid, gid_t(nobody));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(slurp(dir / "gamma.zt1"), other_text);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"cwd", "gamma.zt1"}));
}

TEST_F(Writing, AReadOnlyFileIsRefusedWithError13AndKept) {
    spill(dir / "gamma.zt1", normal_text);
    chmod(at("gamma.zt1").c_str(), 0444);
    give_to_player(dir / "gamma.zt1");
    give_to_player(dir);
    std::string detail;
    EXPECT_EQ(as_player([&] { write_settings(at("gamma.zt1").c_str(), 15); }, &detail), EACCES);
    EXPECT_EQ(detail, "solo: cannot write settings: " + at("gamma.zt1") + ": Permission denied");
    EXPECT_EQ(slurp(dir / "gamma.zt1"), normal_text);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"cwd", "gamma.zt1"}));
}

TEST_F(Writing, AWritableFileInAFolderThePlayerMayNotWriteIsRewrittenInPlace) {
    fs::create_directory(dir / "locked");
    spill(dir / "locked/gamma.zt1", std::string(normal_text) + "and a longer old tail that must go\r\n");
    chmod(at("locked/gamma.zt1").c_str(), 0640);
    give_to_player(dir / "locked/gamma.zt1");
    chmod(at("locked").c_str(), geteuid() == 0 ? 0755 : 0555);  // root's folder, or ours made read-only
    ino_t before = inode(dir / "locked/gamma.zt1");
    std::string detail;
    EXPECT_EQ(as_player([&] { write_settings(at("locked/gamma.zt1").c_str(), 15); }, &detail), 0) << detail;
    EXPECT_EQ(slurp(dir / "locked/gamma.zt1"), other_text);
    EXPECT_EQ(inode(dir / "locked/gamma.zt1"), before);
    struct stat st;
    ASSERT_EQ(stat(at("locked/gamma.zt1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir / "locked"), std::vector<std::string>{"gamma.zt1"});

    // No file and no room for one: the folder's error, and nothing made.
    EXPECT_EQ(as_player([&] { write_settings(at("locked/gamma.pal").c_str(), 14); }, &detail), EACCES);
    EXPECT_EQ(detail, "solo: cannot write settings: " + at("locked/gamma.pal") + ": Permission denied");
    EXPECT_EQ(entries(dir / "locked"), std::vector<std::string>{"gamma.zt1"});
}

// A full disk: a tmpfs of a few pages, filled, in a mount namespace of the
// child's own (as root, or as a user namespace's root where that is allowed).
TEST_F(Writing, AFullDiskKeepsTheOldFile) {
    fs::create_directory(dir / "small");
    ChildEnd end = in_child([&](int said) {
        int flags = CLONE_NEWNS | (geteuid() == 0 ? 0 : CLONE_NEWUSER);
        if (unshare(flags) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", at("small").c_str(), "tmpfs", 0, "size=16k,nr_inodes=16") != 0)
            say_and_exit(said, std::string("no tmpfs of our own: ") + std::strerror(errno), 200);
        spill(dir / "small/gamma.zt1", normal_text);
        int fill = open(at("small/fill").c_str(), O_WRONLY | O_CREAT, 0600);
        char page[4096] = {};
        while (write(fill, page, sizeof page) > 0) {
        }
        close(fill);
        FatalExit exit = outcome([&] { write_settings(at("small/gamma.zt1").c_str(), 15); });
        std::string seen = slurp(dir / "small/gamma.zt1"), listing;
        for (const auto& entry : fs::directory_iterator(dir / "small")) listing += entry.path().filename().string() + " ";
        bool kept = seen == normal_text && listing.size() == std::strlen("gamma.zt1 fill ");
        say_and_exit(said, exit.detail + (kept ? "" : " | changed: " + listing), exit.code);
    });
    const std::string& said = end.said;
    if (end.code == 200) GTEST_SKIP() << said;
    ASSERT_LT(end.code, 128) << "the child was ended by a signal";
    EXPECT_EQ(end.code, ENOSPC) << said;
    EXPECT_EQ(said, "solo: cannot write settings: " + at("small/gamma.zt1") + ": No space left on device");
}

// Where a save may be stopped: a plain file is replaced by a rename, a
// hard-linked one rewritten in place, a missing one made new.
struct SaveCase {
    const char* name;
    bool old_file, hard_link;
};

static const SaveCase save_cases[] = {
    {"replaced by a rename", true, false}, {"rewritten in place", true, true}, {"made new", false, false}};

// A save stopped after each of its system calls in turn and there killed, or
// sent an ending signal: the file is always the old or the new one whole (a
// file rewritten in place may keep old bytes after the new lines, which are
// never read). The ending signals wait for the save, so they also leave no
// temporary file; SIGKILL cannot be held, and may.
TEST_F(Writing, KilledWhileSavingLeavesOneWholeFile) {
    Settings old_values{}, new_values{};
    parse_settings(normal_text, std::strlen(normal_text), 15, old_values);
    parse_settings(other_text, std::strlen(other_text), 15, new_values);
    const std::string old_form = normal_form(old_values), new_form = normal_form(new_values);
    auto read_back = [](const std::string& bytes) {
        Settings read{};
        return parse_settings(bytes.data(), bytes.size(), 15, read) == 0 ? normal_form(read) : "not settings";
    };
    for (const SaveCase& c : save_cases) {
        for (int ending : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE}) {
            int step = 1;
            for (;; ++step) {
                SCOPED_TRACE(std::string(c.name) + ", " + strsignal(ending) + " after call " + std::to_string(step));
                std::error_code ignored;
                for (const char* name : {"gamma.zt1", "hard"}) fs::remove(dir / name, ignored);
                if (c.old_file) spill(dir / "gamma.zt1", normal_text);
                if (c.hard_link) {
                    ASSERT_EQ(link(at("gamma.zt1").c_str(), at("hard").c_str()), 0);
                }
                Traced save = traced_child([&] {
                    struct rlimit no_core = {0, 0};
                    setrlimit(RLIMIT_CORE, &no_core);
                    settings = new_values;
                    write_settings(at("gamma.zt1").c_str(), 15);
                });
                ASSERT_FALSE(save.ended) << "cannot trace a child: " << save.status;
                bool stopped = true;
                for (int call = 0; call < step && stopped; ++call) stopped = next_call_done(save);
                if (!stopped) {  // the save ran to its end
                    EXPECT_TRUE(WIFEXITED(save.status) && WEXITSTATUS(save.status) == 0) << save.status;
                    EXPECT_EQ(slurp(dir / "gamma.zt1"), new_form);
                    break;
                }
                ASSERT_EQ(kill(save.pid, ending), 0);
                if (ending != SIGKILL) ptrace(PTRACE_DETACH, save.pid, nullptr, nullptr);
                int status = 0;
                ASSERT_EQ(waitpid(save.pid, &status, 0), save.pid);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending) << status;
                bool there = fs::exists(dir / "gamma.zt1");
                std::string seen = there ? slurp(dir / "gamma.zt1") : "";
                if (!there) {
                    EXPECT_FALSE(c.old_file) << "the old file is gone";
                } else if (c.hard_link) {
                    std::string values = read_back(seen);
                    EXPECT_TRUE(values == old_form || values == new_form) << seen;
                    EXPECT_EQ(slurp(dir / "hard"), seen) << "one file under both names";
                } else {
                    EXPECT_TRUE(seen == normal_text || seen == new_form) << seen;
                }
                for (const std::string& name : entries(dir)) {
                    if (name.rfind("gamma.zt1.", 0) != 0) continue;
                    EXPECT_EQ(ending, SIGKILL) << "a temporary file left: " << name;
                    fs::remove(dir / name);
                }
                if (::testing::Test::HasFailure()) return;
            }
            EXPECT_GT(step, 10) << c.name << ": too few calls for a save";
        }
    }
}

// Two writers of one file at once, each its own settings.
struct Writers {
    const char* name;
    bool hard_link;  // a second link: both rewrite the file in place; else each renames a new one
};

static const Writers writer_cases[] = {{"hard-linked", true}, {"plain", false}};

// Two programs saving one file at the same moment take turns: after each round
// the file is one writer's text, byte for byte.
TEST_F(Writing, TwoWritersAtOnceLeaveOneWholeText) {
    Settings longer{}, shorter{};
    parse_settings(normal_text, std::strlen(normal_text), 15, longer);
    longer.frag_limit = 1234567890;
    longer.tree_depth = 12;
    std::string longer_text = normal_form(longer), shorter_text = normal_form(shorter);
    for (const Writers& w : writer_cases) {
        SCOPED_TRACE(w.name);
        spill(dir / "gamma.zt1", other_text);
        if (w.hard_link) {
            ASSERT_EQ(link(at("gamma.zt1").c_str(), at("hard").c_str()), 0);
        }
        for (int round = 0; round < 100; ++round) {
            int go[2];
            ASSERT_EQ(pipe(go), 0);
            pid_t writers[2];
            for (int i = 0; i < 2; ++i) {
                writers[i] = fork();
                if (writers[i] == 0) {
                    close(go[1]);
                    char byte;
                    if (read(go[0], &byte, 1) != 0) _exit(101);  // both wait for the pipe's end
                    settings = i == 0 ? longer : shorter;
                    _exit(outcome([&] { write_settings(at("gamma.zt1").c_str(), 15); }).code);
                }
            }
            close(go[0]);
            close(go[1]);
            for (pid_t writer : writers) {
                int status = 0;
                waitpid(writer, &status, 0);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
            }
            std::string seen = slurp(dir / "gamma.zt1");
            ASSERT_TRUE(seen == longer_text || seen == shorter_text) << "round " << round << ": " << seen;
        }
        if (w.hard_link) {
            EXPECT_EQ(slurp(dir / "hard"), slurp(dir / "gamma.zt1"));
        }
        std::vector<std::string> expected = {"cwd", "gamma.zt1"};
        if (w.hard_link) expected.push_back("hard");
        EXPECT_EQ(entries(dir), expected) << "no temporary file left";
        fs::remove(dir / "hard");
    }
}

// A writer stopped inside its write, its text written and the old not yet cut
// or replaced: a second writer waits for it, then writes its own text whole.
TEST_F(Writing, AWriterStoppedInsideItsWriteKeepsTheOtherWaiting) {
    Settings longer{}, shorter{};
    parse_settings(normal_text, std::strlen(normal_text), 15, longer);
    longer.frag_limit = 1234567890;
    std::string longer_text = normal_form(longer), shorter_text = normal_form(shorter);
    for (const Writers& w : writer_cases) {
        SCOPED_TRACE(w.name);
        spill(dir / "gamma.zt1", other_text);
        if (w.hard_link) {
            ASSERT_EQ(link(at("gamma.zt1").c_str(), at("hard").c_str()), 0);
        }
        Traced first = traced_child([&] {
            settings = longer;
            write_settings(at("gamma.zt1").c_str(), 15);
        });
        ASSERT_FALSE(first.ended) << "cannot trace a child: " << first.status;
        while (next_call_done(first) && first.last_call != SYS_pwrite64) {
        }
        ASSERT_FALSE(first.ended) << "the first writer wrote nothing";
        pid_t second = fork();
        if (second == 0) {
            settings = shorter;
            _exit(outcome([&] { write_settings(at("gamma.zt1").c_str(), 15); }).code);
        }
        EXPECT_TRUE(waits_in(second, SYS_flock)) << "the second writer waits for the first";
        int status = 0;
        EXPECT_EQ(waitpid(second, &status, WNOHANG), 0) << "the second writer still waits";
        ptrace(PTRACE_DETACH, first.pid, nullptr, nullptr);
        for (pid_t writer : {first.pid, second}) {
            ASSERT_EQ(waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(slurp(dir / "gamma.zt1"), shorter_text) << "the last writer's text, whole";
        if (w.hard_link) {
            EXPECT_EQ(slurp(dir / "hard"), shorter_text);
        }
        fs::remove(dir / "hard");
    }
}

// The wait for another writer's lock is no trap: an ending signal still ends
// the program there (Ctrl-C while another program holds the file), and the
// file stays as it was.
TEST_F(Writing, AnEndingSignalEndsAWriterWaitingForTheLock) {
    for (const Writers& w : writer_cases) {
        SCOPED_TRACE(w.name);
        spill(dir / "gamma.zt1", other_text);
        if (w.hard_link) {
            ASSERT_EQ(link(at("gamma.zt1").c_str(), at("hard").c_str()), 0);
        }
        int holder = open(at("gamma.zt1").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
        pid_t writer = fork();
        if (writer == 0) {
            std::signal(SIGINT, SIG_DFL);
            _exit(outcome([&] { write_settings(at("gamma.zt1").c_str(), 15); }).code);
        }
        EXPECT_TRUE(waits_in(writer, SYS_flock)) << "the writer waits for the lock";
        ASSERT_EQ(kill(writer, SIGINT), 0);
        int status = 0;
        bool ended = ends_soon(writer, status);
        if (!ended) {
            kill(writer, SIGKILL);
            waitpid(writer, &status, 0);
        }
        EXPECT_TRUE(ended) << "still waiting after the signal";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        close(holder);
        EXPECT_EQ(slurp(dir / "gamma.zt1"), other_text);
        std::vector<std::string> expected = {"cwd", "gamma.zt1"};
        if (w.hard_link) expected.push_back("hard");
        EXPECT_EQ(entries(dir), expected) << "no temporary file";
        fs::remove(dir / "hard");
    }
}

}  // namespace
