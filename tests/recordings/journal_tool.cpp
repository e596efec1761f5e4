// The headless recorder and replayer of solo's and duel's runs, for the tests
// and for making the catalogue of recordings beside it.
//   journal_tool record PROGRAM SETTINGS KEYS OUT [OPTION...]  runs on scripted keys, recording,
//                                                    with the program's own options
//   journal_tool replay FILE                        prints the replay's figures
//   journal_tool check FILE EXPECTED                 fails when they differ from EXPECTED; a
//                                                    recording that keeps the computer's decisions
//                                                    is replayed twice: as recorded, then with
//                                                    every search made again
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include "journal/journal.h"
#include "scripted/scripted.h"
#include "tests/recordings/journal_run.h"

static bool read_whole(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

// The program a recording names on its second line; solo when it names none,
// so that a damaged file is still refused in words.
static const NamedProgram& program_of(const std::string& recording) {
    size_t at = recording.find("\nprogram ");
    if (at != std::string::npos) {
        std::string name = recording.substr(at + 9, 4);
        if (const NamedProgram* p = program_named(name.c_str())) return *p;
    }
    return *program_named("solo");
}

static int usage() {
    std::fprintf(stderr,
                 "usage: journal_tool record PROGRAM SETTINGS KEYS OUT [OPTION...]\n"
                 "       journal_tool replay FILE\n"
                 "       journal_tool check FILE EXPECTED\n");
    return 64;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    if (command == "record" && argc >= 6) {
        const NamedProgram* program = program_named(argv[2]);
        std::string settings, keys, error;
        if (!program) return usage();
        if (!read_whole(argv[3], settings) || !read_whole(argv[4], keys)) {
            std::fprintf(stderr, "journal_tool: cannot read %s or %s\n", argv[3], argv[4]);
            return 1;
        }
        script_reset();
        if (!script_keys_from(keys, error)) {
            std::fprintf(stderr, "journal_tool: %s: %s\n", argv[4], error.c_str());
            return 1;
        }
        std::string options;
        for (int i = 6; i < argc; ++i) options += (i > 6 ? " " : "") + std::string(argv[i]);
        RunFigures figures = record_run(*program, settings, argv[5], options.c_str());
        std::fputs(figures_text(figures).c_str(), stdout);
        return figures.end == "normal" ? 0 : 1;
    }
    if ((command == "replay" && argc == 3) || (command == "check" && argc == 4)) {
        std::string recording;
        if (!read_whole(argv[2], recording)) {
            std::fprintf(stderr, "journal_tool: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string figures = figures_text(replay_run(program_of(recording), argv[2]));
        std::fputs(figures.c_str(), stdout);
        if (command == "replay") return 0;
        std::string expected;
        if (!read_whole(argv[3], expected)) {
            std::fprintf(stderr, "journal_tool: cannot read %s\n", argv[3]);
            return 1;
        }
        if (figures != expected) {
            std::fprintf(stderr, "journal_tool: %s replays differently; expected:\n%s", argv[2], expected.c_str());
            return 1;
        }
        if (recording.compare(0, 21, "zoltrane-recording 3\n") != 0) return 0;
        replay_decides_again = true;
        std::string again = figures_text(replay_run(program_of(recording), argv[2]));
        replay_decides_again = false;
        if (again == expected) return 0;
        std::fprintf(stderr, "journal_tool: %s with every search made again:\n%s", argv[2], again.c_str());
        return 1;
    }
    return usage();
}
