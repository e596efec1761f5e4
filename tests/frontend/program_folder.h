// A fresh directory for each test of a whole program run, as a program reads
// and writes its settings file in the current one.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include "console/scripted.h"

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        script_reset();
        char pattern[] = "/tmp/zt-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        std::remove("gamma.zt1");
        std::remove("gamma.pal");
        EXPECT_EQ(chdir(home), 0);
        EXPECT_EQ(rmdir(folder.c_str()), 0) << "nothing else left behind";
    }
    static void write_file(const char* name, const char* text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read_file(const char* name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void arrow(long double time, int code) {
        script_key_at(time, key_extended);
        script_key_at(time, code);
    }
    std::string folder;
    char home[4096];
};
