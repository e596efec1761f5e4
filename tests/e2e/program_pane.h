// What the end-to-end tests of solo and duel share: the program in a tmux pane
// of 80 x 50, in a folder of its own with its own settings file.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>
#include "tests/e2e/tmux.h"

constexpr double wait_seconds = 5;

inline void nap(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Two captures alike in every cell: glyph, colours, bold and blink.
inline bool same_cells(const TmuxScreen& a, const TmuxScreen& b) {
    if (a.size() != b.size()) return false;
    for (size_t row = 0; row < a.size(); ++row) {
        if (a[row].size() != b[row].size()) return false;
        for (size_t column = 0; column < a[row].size(); ++column) {
            const TmuxCell &x = a[row][column], &y = b[row][column];
            if (x.glyph != y.glyph || x.foreground != y.foreground || x.background != y.background ||
                x.bold != y.bold || x.blink != y.blink)
                return false;
        }
    }
    return true;
}

// A worm's head: the face in its terminal colour (the tests play without balls).
inline bool find_face(const TmuxScreen& cells, int foreground, int& column, int& row) {
    for (row = 1; row < int(cells.size()); ++row)
        for (column = 0; column < int(cells[row].size()); ++column)
            if (cells[row][column].glyph == "☻" && cells[row][column].foreground == foreground) return true;
    return false;
}

class ProgramPane : public ::testing::Test {
protected:
    ProgramPane(std::string program, std::string settings_file)
        : program(std::move(program)), settings_file(std::move(settings_file)) {}

    const std::string program, settings_file;
    TmuxSession tmux;
    std::string folder, screen;

    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        char pattern[] = "/tmp/zt-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        tmux_stop(tmux);
        if (!folder.empty()) {
            std::remove(path(settings_file.c_str()).c_str());
            std::remove(path("exit_status").c_str());
            rmdir(folder.c_str());
        }
    }
    std::string path(const char* name) const { return folder + "/" + name; }
    void write_settings(const char* text) {
        std::ofstream(path(settings_file.c_str()), std::ios::binary) << text;
    }
    std::string read_settings() const {
        std::ifstream in(path(settings_file.c_str()), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The shell notes the program's exit status in a file: tmux now and then
    // loses the status of a pane's command. Without HOME and XDG_CONFIG_HOME the
    // program has no per-user folder: it sees the test's folder alone, and never
    // the player's settings.
    void start() {
        ASSERT_TRUE(tmux_start(tmux, "env -u HOME -u XDG_CONFIG_HOME " + program + "; echo $? > exit_status", 80, 50,
                               folder));
    }
    void start_in_menu(const char* settings) {
        write_settings(settings);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(wait_for("turbo Zoltrane v1.01"));
    }
    bool wait_exit(int& status) const {
        for (int tries = 0; tries < int(wait_seconds * 50); ++tries) {
            std::ifstream in(path("exit_status"));
            std::string line;
            if (std::getline(in, line) && !line.empty()) {
                status = std::atoi(line.c_str());
                return true;
            }
            usleep(20 * 1000);
        }
        return false;
    }
    // The program's process id: the one child of the pane's shell.
    int program_pid() const { return program_pid(tmux); }
    static int program_pid(const TmuxSession& session) {
        std::string shell = tmux_format(session, "#{pane_pid}");
        std::ifstream in("/proc/" + shell + "/task/" + shell + "/children");
        int pid = 0;
        in >> pid;
        return pid;
    }

    void keys(const std::vector<std::string>& names) { ASSERT_TRUE(tmux_send_keys(tmux, names)); }
    void wait_for(const std::string& text) {
        ASSERT_TRUE(tmux_wait_for_text(tmux, text, wait_seconds, &screen)) << "no \"" << text << "\" in\n" << screen;
    }
    // Waits until the given cells of a row read text.
    void wait_for_at(int row, int column, const std::string& text) {
        bool found = tmux_wait_for_cells(tmux, row, column, text, wait_seconds, &screen);
        ASSERT_TRUE(found) << "no \"" << text << "\" at row " << row << " column " << column << " in\n" << screen;
    }
    static int count(const std::string& utf8) {
        int n = 0;
        for (char c : utf8) n += (c & 0xC0) != 0x80;
        return n;
    }
    std::string at(int row, int column, int n) const { return tmux_text(screen, row, column, n); }

    // The screen once it has stood still for a while: a pause holds it.
    TmuxScreen still_screen(TmuxSession& session) {
        TmuxScreen last = tmux_screen(session);
        for (int tries = 0; tries < 50; ++tries) {
            nap(0.25);
            TmuxScreen now = tmux_screen(session);
            if (same_cells(now, last)) return now;
            last = now;
        }
        ADD_FAILURE() << "the screen never stood still";
        return last;
    }
    TmuxScreen still_screen() { return still_screen(tmux); }

    void start_match() {
        keys({"Enter"});
        ASSERT_NO_FATAL_FAILURE(wait_for_at(0, 56, "http://zoltrane.invalid/"));
    }
    void quit_from_menu_top() {
        keys({"Down", "Enter"});
        int status = -1;
        ASSERT_TRUE(wait_exit(status)) << tmux_capture(tmux);
        EXPECT_EQ(status, 0);
    }
};
