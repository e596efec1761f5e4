// Whole runs of solo or duel under the scripted console, recorded from a key
// script or replayed from a recording, and the figures that sum a run up.
#pragma once
#include <cstdint>
#include <string>
#include "frontend/frontend.h"

struct RunFigures {
    int frames = 0;       // frames begun, in all matches (one given up for F10 counts)
    int matches = 0;
    int32_t score_1 = 0, score_2 = 0;  // as the last match left them
    uint32_t page_hash = 0;   // the page as the run ended
    uint32_t pages_hash = 0;  // every frame's page, one after another
    std::string end;          // "normal", or why the run stopped
};

// What the tests and the tool call a program: its record, name and version.
struct NamedProgram {
    const Program* program;
    const char* name;
    const char* version;
};
const NamedProgram* program_named(const char* name);  // "solo", "duel" or null

// The page's hash: FNV-1a over its words, row by row.
uint32_t page_hash();

// Keys for the script from a text: names (up, down, left, right, f1, f10, enter,
// space, esc, backspace), text:WORD for its characters, code:N, and @SECONDS
// or +SECONDS for when the keys after it are typed; # starts a comment. False
// with the reason in error.
bool script_keys_from(const std::string& text, std::string& error);

// Runs the program on the keys scripted, with settings_text as its settings file
// (in a temporary folder), recording into path (null: not recorded).
// options: the program's own, as its command line would give them.
RunFigures record_run(const NamedProgram& program, const std::string& settings_text, const char* path,
                      const char* options = "");

// Replays a recording; a recording refused at once gives end "refused: ...".
RunFigures replay_run(const NamedProgram& program, const char* path);
RunFigures replay_text(const NamedProgram& program, const std::string& recording);

std::string figures_text(const RunFigures& figures);
