// The installed programs end to end: what the prefix holds, and where solo and
// duel, started from it in a tmux pane, find and keep their settings. The build
// names the prefix and its layout: the programs' folder, the data folder and
// how the manual pages are stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "tests/e2e/tmux.h"

namespace fs = std::filesystem;

constexpr double wait_seconds = 5;
constexpr int speed_row = 14;  // the menu's "speed (fps)" row on the screen, in both programs

struct Installed {
    const char* program;
    const char* settings_file;
    int lines;
};

static void PrintTo(const Installed& it, std::ostream* out) { *out << it.program; }

static const Installed installed[] = {
    {"solo", "gamma.zt1", 15},
    {"duel", "gamma.pal", 14},
};

static std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

static int mode_of(const fs::path& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Settings of lines whole numbers, all 0 but the speed (line 7).
static std::string settings_with_speed(int lines, int speed) {
    std::string text;
    for (int line = 1; line <= lines; ++line) text += (line == 7 ? std::to_string(speed) : "0") + "\r\n";
    return text;
}

static std::string quoted(const std::string& word) { return "'" + word + "'"; }

// How the pane's command sets the configuration folder.
enum ConfigHome { config_home_set, config_home_empty, config_home_unset };

class InstalledProgram : public ::testing::TestWithParam<Installed> {
protected:
    const Installed& it = GetParam();
    fs::path root, home, config, work;
    TmuxSession tmux;
    std::string screen;

    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        char pattern[] = "/tmp/zt-install-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        home = root / "home";
        config = root / "config";
        work = root / "work";
        for (const fs::path& folder : {home, config, work}) fs::create_directory(folder);
    }
    void TearDown() override {
        tmux_stop(tmux);
        if (!root.empty()) fs::remove_all(root);
    }

    fs::path program() const { return fs::path(INSTALL_PREFIX) / PROGRAMS_FOLDER / it.program; }
    fs::path config_file() const { return config / "zoltrane" / it.settings_file; }
    fs::path work_file() const { return work / it.settings_file; }

    // The program in the empty work folder, with HOME and XDG_CONFIG_HOME of its
    // own; its standard error to a file when asked, so that no line of it wraps.
    void start(ConfigHome how = config_home_set, const fs::path& path = "", const fs::path& errors = "") {
        std::remove((root / "exit_status").c_str());
        std::string command = "HOME=" + quoted(home);
        if (how == config_home_set) command += " XDG_CONFIG_HOME=" + quoted(config);
        if (how == config_home_empty) command += " XDG_CONFIG_HOME=";
        if (how == config_home_unset) command = "unset XDG_CONFIG_HOME; " + command;
        command += " " + quoted(path.empty() ? program() : path);
        if (!errors.empty()) command += " 2> " + quoted(errors);
        command += "; echo $? > " + quoted(root / "exit_status");
        ASSERT_TRUE(tmux_start(tmux, command, 80, 50, work));
    }
    void wait_for(const std::string& text) {
        ASSERT_TRUE(tmux_wait_for_text(tmux, text, wait_seconds, &screen)) << "no \"" << text << "\" in\n" << screen;
    }
    void wait_for_speed(int speed) {
        std::string row = "   speed (fps)       " + std::to_string(speed);
        bool found = tmux_wait_until(
            tmux, [&](const std::string& s) { return tmux_text(s, speed_row, 0, int(row.size()) + 1) == row + " "; },
            wait_seconds, &screen);
        ASSERT_TRUE(found) << "no \"" << row << "\" in\n" << screen;
    }
    // The shell notes the exit status in a file: tmux now and then loses a pane's.
    int exit_status() const {
        for (int tries = 0; tries < int(wait_seconds * 50); ++tries) {
            std::string line = read_file(root / "exit_status");
            if (!line.empty()) return std::atoi(line.c_str());
            usleep(20 * 1000);
        }
        return -1;
    }
    // Quit!!!!! is the item below Start!!!!, where the cursor stands at start.
    void quit() {
        ASSERT_NO_FATAL_FAILURE(wait_for("Quit!!!!!"));
        ASSERT_TRUE(tmux_send_keys(tmux, {"Down", "Enter"}));
        EXPECT_EQ(exit_status(), 0) << tmux_capture(tmux);
        tmux_stop(tmux);
    }
};

TEST_P(InstalledProgram, PrefixHoldsProgramManualPageAndDefault) {
    fs::path prefix = INSTALL_PREFIX;
    EXPECT_EQ(access(program().c_str(), X_OK), 0) << program();
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/man/man6" / (std::string(it.program) + MANUAL_PAGE_SUFFIX)));
    fs::path data = fs::path(DATA_DIR) / it.settings_file;
    EXPECT_EQ(read_file(prefix / DATA_FOLDER / it.settings_file), read_file(data));
}

// The first start of each way of naming the configuration folder copies the
// shipped default there, and Quit!!!!! writes it back in place.
TEST_P(InstalledProgram, FirstStartCopiesTheDefaultIntoTheConfigFolder) {
    struct Case {
        ConfigHome how;
        const char* name;
    } cases[] = {{config_home_set, "XDG_CONFIG_HOME set"},
                 {config_home_empty, "XDG_CONFIG_HOME empty"},
                 {config_home_unset, "XDG_CONFIG_HOME unset"}};
    std::string shipped = read_file(fs::path(DATA_DIR) / it.settings_file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = (c.how == config_home_set ? config : home / ".config") / "zoltrane";
        fs::path file = folder / it.settings_file;
        ASSERT_NO_FATAL_FAILURE(start(c.how));
        ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
        ASSERT_NO_FATAL_FAILURE(quit());

        std::string written = read_file(file);
        EXPECT_EQ(written, shipped);
        int lines = 0;
        for (size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(lines, it.lines);
        EXPECT_EQ(written.size(), written.rfind("\r\n") + 2) << "nothing after the last line end";
        EXPECT_EQ(mode_of(folder), 0700);
        EXPECT_EQ(mode_of(file), 0600);
        EXPECT_TRUE(fs::is_empty(work)) << "nothing written in the current folder";
        if (c.how == config_home_set) {
            EXPECT_TRUE(fs::is_empty(home)) << "nothing under HOME";
        }
        fs::remove_all(folder);
    }
}

TEST_P(InstalledProgram, SecondStartReadsTheConfigFile) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(quit());
    write_file(config_file(), settings_with_speed(it.lines, 33));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(wait_for_speed(33));
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(read_file(config_file()), settings_with_speed(it.lines, 33));
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_P(InstalledProgram, AFileInTheCurrentFolderWins) {
    fs::create_directories(config_file().parent_path());
    write_file(config_file(), settings_with_speed(it.lines, 33));
    write_file(work_file(), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n44\r\n");  // short: written back whole
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(wait_for_speed(44));
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(read_file(work_file()), settings_with_speed(it.lines, 44));
    EXPECT_EQ(read_file(config_file()), settings_with_speed(it.lines, 33)) << "the config file untouched";
}

// A copy of the program in a prefix without the data folder has no default to copy.
TEST_P(InstalledProgram, NoFileAndNoDefaultEndsWithError2) {
    fs::path bare = root / "bare" / PROGRAMS_FOLDER / it.program;
    fs::create_directories(bare.parent_path());
    fs::copy_file(program(), bare);
    ASSERT_NO_FATAL_FAILURE(start(config_home_unset, bare, root / "errors"));
    EXPECT_EQ(exit_status(), 2);
    std::istringstream errors(read_file(root / "errors"));
    std::string report, reason, rest;
    std::getline(errors, report);
    std::getline(errors, reason);
    EXPECT_EQ(report.rfind("Runtime error 002 at ", 0), 0u) << report;
    EXPECT_TRUE(!report.empty() && report.back() == '.') << report;
    EXPECT_EQ(reason, std::string(it.program) + ": cannot read settings: " + it.settings_file +
                          ": No such file or directory (looked in ., ~/.config/zoltrane, " +
                          (root / "bare" / DATA_FOLDER).string() + ")");
    EXPECT_FALSE(std::getline(errors, rest)) << "nothing more: " << rest;
    EXPECT_FALSE(fs::exists(home / ".config/zoltrane" / it.settings_file));
    EXPECT_TRUE(fs::is_empty(work));
}

INSTANTIATE_TEST_SUITE_P(Programs, InstalledProgram, ::testing::ValuesIn(installed),
                         [](const ::testing::TestParamInfo<Installed>& info) { return info.param.program; });
