// libFuzzer target of the recording reader: arbitrary bytes replayed as a whole
// run of solo (or duel, when they say so) under the scripted console. Whatever
// the bytes, the replay is refused, stops at a line, or plays to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "journal/journal.h"
#include "frontend/settings.h"
#include "tests/recordings/journal_run.h"

static void check(bool holds) {
    if (!holds) std::abort();
}

static bool starts_with(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// A deep search plays correctly but slowly: such inputs prove nothing more of the reader.
static bool search_too_deep(const NamedProgram& program, const uint8_t* data, size_t size) {
    char why[journal_reason_capacity];
    if (!open_replay_text(reinterpret_cast<const char*>(data), size, program.name, program.version, why))
        return false;
    size_t length = 0;
    bool present = false;
    const char* text = replay_settings_text(length, present);
    Settings s{};
    bool deep = present && parse_settings(text, length, solo_settings_lines, s) == 0 && s.tree_depth > 4;
    close_replay();
    return deep;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string recording(reinterpret_cast<const char*>(data), size);
    const NamedProgram& program = *program_named(recording.find("\nprogram duel ") != std::string::npos ? "duel" : "solo");
    if (search_too_deep(program, data, size)) return 0;
    RunFigures figures = replay_text(program, recording);
    check(journal_state == journal_off);
    if (starts_with(figures.end, "refused: ")) {
        check(figures.frames == 0);
    } else {
        check(figures.end == "normal" || starts_with(figures.end, "replay stopped at line ") ||
              starts_with(figures.end, "the run ended at line ") || starts_with(figures.end, "Runtime error "));
    }
    return 0;
}
