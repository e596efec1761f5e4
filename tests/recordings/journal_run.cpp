// Whole runs under the scripted console for the recording tests and tool: the
// paced controller is wrapped so that each frame is counted and its page hashed.
#include "tests/recordings/journal_run.h"
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <fstream>
#include <vector>
#include "journal/journal.h"
#include "scripted/scripted.h"
#include "duel/duel.h"
#include "engine/engine.h"
#include "opponent/opponent.h"
#include "solo/solo.h"

// Each entry pairs a program with its own name and version, the strings that recordings are opened
// with.
static const NamedProgram programs[] = {
    {&solo_program, solo_program.name, solo_program.version},
    {&duel_program, duel_program.name, duel_program.version},
};

// Exact, case-sensitive match; null when no entry has the name, so callers must check.
const NamedProgram* program_named(const char* name) {
    for (const NamedProgram& p : programs)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

// 32-bit FNV-1a over the page row by row, the low byte of each cell before its high byte, so a
// changed character, colour or position changes the figure.
uint32_t page_hash() {
    uint32_t hash = 2166136261u;
    for (int row = 0; row < page_rows(); ++row)
        for (int column = 0; column < page_columns(); ++column) {
            ScreenCell word = page_word(column, row);
            hash = (hash ^ (word & 0xFF)) * 16777619u;
            hash = (hash ^ (word >> 8)) * 16777619u;
        }
    return hash;
}

// A scripted match that nothing ends (no limit, no F10 left) would run forever.
constexpr int most_frames = 200000;
// Thrown from inside the controller, which unwinds run_program from the middle of a match.
struct RunTooLong {};

// Set only while run_counted is at work; the controller is a plain function with no argument, so
// its figures reach it through here.
static RunFigures* counting;
static Controller first_controller;

// Worm 1's controller opens every frame, before the frame clock counts it.
static Direction counted_controller() {
    // Counts first, so the frame that goes over is in the figures (200001) but its page is not
    // hashed.
    if (++counting->frames > most_frames) throw RunTooLong{};
    // A frame clock still at zero marks the first frame of a match.
    if (frame_clock.frame_count == 0) counting->matches += 1;
    // Chained, so the order of the pages counts as well as their content.
    counting->pages_hash = (counting->pages_hash ^ page_hash()) * 16777619u;
    return first_controller();
}

// Appends the codes of one script word; on false, codes is left as it was.
static bool key_named(const std::string& word, std::vector<int>& codes) {
    static const struct { const char* name; bool extended; int code; } names[] = {
        {"up", true, key_up}, {"down", true, key_down}, {"left", true, key_left},
        {"right", true, key_right}, {"f1", true, key_f1}, {"f10", true, key_f10},
        {"enter", false, key_enter}, {"space", false, ' '}, {"esc", false, key_escape},
        {"backspace", false, key_backspace},
    };
    for (const auto& n : names)
        if (word == n.name) {
            // An extended key is two codes, the prefix first, both due at the same time.
            if (n.extended) codes.push_back(key_extended);
            codes.push_back(n.code);
            return true;
        }
    if (word.rfind("text:", 0) == 0) {
        // The loop ends only because utf8_to_cp866 moves text past each character it converts. A
        // word holds no blanks, so a blank has to be written as the key "space".
        const char* text = word.c_str() + 5;
        while (*text) codes.push_back(utf8_to_cp866(text));
        return true;
    }
    if (word.rfind("code:", 0) == 0) {
        char* end = nullptr;
        long code = std::strtol(word.c_str() + 5, &end, 10);
        // "code:13" gives 13; "code:256" and "code:1x" are refused.
        if (*end || code < 0 || code > 255) return false;
        codes.push_back(int(code));
        return true;
    }
    return false;
}

// Reads blank-separated words: "@1.5 up +0.5 down" puts up at 1.5 s and down at 2.0 s. On a bad
// word it stops with error set, and the keys before it stay scheduled.
bool script_keys_from(const std::string& text, std::string& error) {
    long double time = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        // A comment starts only where a word could, so "text:a#b" keeps its "#".
        if (text[at] == '#') {
            while (at < text.size() && text[at] != '\n') ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        std::string word = text.substr(at, end - at);
        at = end;
        if (word[0] == '@' || word[0] == '+') {
            char* stop = nullptr;
            long double seconds = std::strtold(word.c_str() + 1, &stop);
            // Written as a negation so that "nan" is refused along with negative times.
            if (*stop || !(seconds >= 0)) {
                error = "bad time: " + word;
                return false;
            }
            time = word[0] == '@' ? seconds : time + seconds;
            continue;
        }
        std::vector<int> codes;
        if (!key_named(word, codes)) {
            error = "unknown key: " + word;
            return false;
        }
        for (int code : codes) script_key_at(time, code);
    }
    return true;
}

// The strong computer's clock in these runs: the script's clock, moved on by
// 50 ns a node searched since it last looked, so that keys typed while the
// computer thinks come in during its search, as they would in a terminal. A
// replay of a recording that keeps every clock reading takes those.
constexpr long double node_seconds = 50e-9L;

static long double searching_clock() {
    if (replaying()) return clock_seconds();
    static uint64_t looked_at;
    if (strong_calls < looked_at) looked_at = strong_calls;
    const long double now = clock_seconds() + static_cast<long double>(strong_calls - looked_at) * node_seconds;
    looked_at = strong_calls;
    script_set_clock(now);
    return now;
}

// Each run starts as a program does: the classic computer unless its options say otherwise.
static void start_as_a_program() {
    opponent_kind = opponent_classic;
    strong_level = strongest_level;
    strong_think_ms = 0;
    strong_overrun = 0;
    think_clock = searching_clock;
}

// The run itself, with the paced controller counted; fills end.
static void run_counted(const NamedProgram& named, RunFigures& figures, const char* options = "") {
    start_as_a_program();
    char why[own_option_reason_capacity] = "";
    if (!take_program_options(*named.program, options, why)) {
        figures.end = std::string("options not taken: ") + why;
        return;
    }
    Program program = *named.program;
    first_controller = program.controller_1;
    program.controller_1 = counted_controller;
    counting = &figures;
    figures.pages_hash = 2166136261u;
    for (Body*& ball : balls) {  // each run allocates them afresh, as at a program's start
        delete ball;
        ball = nullptr;
    }
    char message[journal_reason_capacity];
    try {
        // A replay's end is checked by the program itself, as when it runs in a terminal.
        figures.end = run_program(program) == 0 ? "normal" : replay_verdict();
    } catch (const ReplayStopped& stop) {
        figures.end = stop.message;
    } catch (const FatalExit& exit) {
        figures.end = exit.report;
        char how[32];
        std::snprintf(how, sizeof how, "fatal %d", exit.code);
        finish_journal(how);
        if (replay_ended(how, message) != 0) figures.end = message;
    } catch (const RunTooLong&) {
        figures.end = "the run went past " + std::to_string(most_frames) + " frames";
        finish_journal("too-long");
    } catch (const ScriptExhausted&) {
        figures.end = "the key script ran out";
        finish_journal("keys-ran-out");  // not a normal end: the replay says so
    }
    counting = nullptr;
    figures.page_hash = page_hash();
    figures.score_1 = score_1;
    figures.score_2 = score_2;
}

RunFigures record_run(const NamedProgram& named, const std::string& settings_text, const char* path,
                      const char* options) {
    RunFigures figures;
    char why[journal_reason_capacity];
    if (path && !open_recording(path, named.name, named.version, nullptr, why, options)) {
        figures.end = std::string("refused: ") + why;
        return figures;
    }
    char home[4096], folder[] = "/tmp/zt-record-XXXXXX";
    if (!getcwd(home, sizeof home) || !mkdtemp(folder) || chdir(folder) != 0) {
        finish_journal("");
        figures.end = "no temporary folder";
        return figures;
    }
    std::ofstream(named.program->settings_file, std::ios::binary) << settings_text;
    run_counted(named, figures, options);
    finish_journal("");
    std::remove(named.program->settings_file);
    if (chdir(home) != 0 || rmdir(folder) != 0) figures.end += " (the temporary folder stayed)";
    return figures;
}

// The reason is read only on refusal, and only an opened replay is run and closed.
static RunFigures replay_opened(const NamedProgram& named, bool opened, const char* why) {
    RunFigures figures;
    if (!opened) {
        figures.end = std::string("refused: ") + why;
        return figures;
    }
    run_counted(named, figures);
    close_replay();
    return figures;
}

// The figures name the recording by its file name alone, wherever it lies.
RunFigures replay_run(const NamedProgram& named, const char* path) {
    script_reset();
    char why[journal_reason_capacity] = "";
    bool opened = open_replay(path, named.name, named.version, why);
    RunFigures figures = replay_opened(named, opened, why);
    const char* name = std::strrchr(path, '/');
    // A path without a slash is already a bare file name and needs no replacing.
    size_t at = name ? figures.end.find(path) : std::string::npos;
    if (at != std::string::npos) figures.end.replace(at, std::strlen(path), name + 1);
    return figures;
}

RunFigures replay_text(const NamedProgram& named, const std::string& recording) {
    script_reset();
    char why[journal_reason_capacity] = "";
    bool opened = open_replay_text(recording.data(), recording.size(), named.name, named.version, why);
    return replay_opened(named, opened, why);
}

// One figure a line, hashes padded to eight hex digits, so that two runs compare as plain text.
std::string figures_text(const RunFigures& f) {
    char text[1024];
    std::snprintf(text, sizeof text, "frames %d\nmatches %d\nscores %d %d\npage %08x\npages %08x\nend %s\n",
                  f.frames, f.matches, int(f.score_1), int(f.score_2), f.page_hash, f.pages_hash, f.end.c_str());
    return text;
}
