// Recordings of a run: every value the game takes from the console layer, kept in
// a line-based text file as the run goes, and read back so that a replay takes
// exactly the same values. Both backends call the note_ and replay_ functions
// from their input functions; the game never sees which one runs.
#pragma once
#include <cstddef>
#include "console/console.h"

// The first line of every recording; the number is the format's version, the
// only thing that decides whether a recording plays.
constexpr char journal_magic[] = "zoltrane-recording";
constexpr int journal_format = 1;
// Format 2 is format 1 with an "options" line after the program's: the
// program's own options the run was started with (solo's computer). A run
// without them is still written in format 1, which every version reads.
constexpr int journal_options_format = 2;
constexpr int journal_options_capacity = 256;
// Format 3 is format 2 in which a search that stops by the clock keeps its
// decision (where it stopped and what it chose) instead of the clock readings
// and looks at the keys it took. Every run with options is written so.
constexpr int journal_decisions_format = 3;

// Limits of the format: longer lines are damage.
constexpr int journal_line_capacity = 16384;
constexpr int journal_most_codes = 4000;  // key codes a "w" line holds
constexpr size_t journal_settings_capacity = (size_t(1) << 20) + 1;  // what the settings reader reads at most
constexpr int journal_reason_capacity = 512;
constexpr int exit_replay_differs = 65;  // a replay that did not end as recorded, or was refused

// Clock readings beyond this (about 115 days of running since a midnight) are
// damage: the game turns the clock into 32-bit counts.
constexpr long double journal_clock_limit = 1e7L;

enum JournalState { journal_off, journal_recording, journal_replaying };
extern JournalState journal_state;

inline bool recording() { return journal_state == journal_recording; }
inline bool replaying() { return journal_state == journal_replaying; }

// ---- The format's numbers (journal_read.cpp) ----

// A clock reading or random number in hexadecimal floating point, as C's %La
// writes it in the C locale, whatever the locale: "0xc.ccccccccccccccdp-7".
// Returns the length written (at most 32 bytes and a NUL).
int write_hex_float(char* out, long double value);
int write_hex_double(char* out, double value);  // as %a: "0x1.5555555555555p-2"
// Reads all of text as those write it (either case, no locale); false for anything else.
bool read_hex_float(const char* text, long double& value);

// ---- Recording (journal_write.cpp) ----

// Opens path for the run's recording and writes its first lines; the values
// follow once the settings are read (record_settings). Refused, with a one-line
// reason in why and nothing touched: anything but a regular file, an existing
// file that is no recording, and keep (the settings file in use, null for none)
// through any name. A new file is created; an existing recording is written
// beside it and renamed over it at the first write-out, so it goes only whole.
// options: the program's own options, words apart by spaces ("" for none).
bool open_recording(const char* path, const char* program, const char* version, const char* keep, char* why,
                    const char* options = "");
// Once the settings file is found: refuses (as open_recording would, taking
// back what it made) a recording that is that file after all.
bool recording_apart_from(const char* keep, char* why);
// The settings text the run starts with, as the settings reader read it
// (at most journal_settings_capacity bytes); starts recording the run's values.
void record_settings(const char* bytes, size_t size);
// Writes out what is buffered: at every match end, at least once a second
// while the run takes values, and on every way out.
void flush_journal();
// The last line ("end", "end fatal 2"), then the file is closed. how may be
// empty (a normal end).
void finish_journal(const char* how);
// From a signal's handler, before the terminal is given back: the buffer and
// "end signal N" by write(2) only.
void journal_signal_end(int sig);

// The values as the run takes them; each returns what it was given.
void note_key_test(bool answer);
void note_key(int code);
void note_clock(long double seconds);
void note_random(double value);
void note_waiting(const int* codes, int count);
// For the replay's display only: when a key was typed.
void note_pace(long double seconds);

// ---- Replaying (journal_read.cpp) ----

// Opens a recording and checks its first lines: the format must be this one and
// the program this one (another version of it plays). The file is read as the
// replay goes, never whole. False with a one-line reason in why ("... is a
// recording of duel"). The text version reads bytes that must stay until close_replay.
bool open_replay(const char* path, const char* program, const char* version, char* why);
bool open_replay_text(const char* bytes, size_t size, const char* program, const char* version, char* why);
void close_replay();  // drops the recording; the state goes back to journal_off
// The program's own options the recorded run was started with, "" for none,
// and the line that holds them (0 for none).
const char* replay_options();
int replay_options_line();
int replay_format();  // the recording's format

// The recorded settings text, for the settings reader; present is false for a
// run that ended before it read its settings.
const char* replay_settings_text(size_t& size, bool& present);
// Where the recorded run ended before reading its settings: stops the replay
// there, as recorded.
[[noreturn]] void replay_settings_missing();

// The next recorded value. Where the recording has something else, is damaged or
// has ended, replay_stop is called with the line and the reason.
bool replay_key_test();
int replay_key();
long double replay_clock();
double replay_random();
int replay_waiting(int* codes, int capacity);

// Where the replay stands: the line it reads next.
int replay_line();

// The replayed run has ended: how ("" when it quit, "fatal 106") is checked
// against the recording, which must end there the same way. Returns 0 when it
// did (whatever way that is), else exit_replay_differs; the closing line, naming
// the file and the line, goes into message (journal_reason_capacity bytes).
// The replay is closed.
int replay_ended(const char* how, char* message);
const char* replay_verdict();  // the last message replay_ended gave

// What the recording says of itself, for the closing lines and descriptions.
const char* replay_name();          // the file as given
const char* replay_made_by();       // "solo 1.01"

// The program's words on what a replay showed ("345 frames, 2 matches, scores
// 3 : 1"), for its closing line; set by the program, may stay null.
extern void (*describe_replay)(char* text, size_t capacity);
// The closing line of a replay that ended as recorded at the record just taken.
void replay_closing_line(char* line);  // journal_reason_capacity bytes

// A replay that only reads its recording through, as fast as it goes, with no
// terminal and no viewer, its closing line on standard output (--info).
extern bool replay_headless;

// ---- Decisions (format 3) ----

// What a search decided, as a recording keeps it: the node budget that stops
// the same search at the same node, the deepest iteration it finished, its
// choice (a direction, or given_up when the player ended the match meanwhile),
// and how long it took (for what --info says; a replay never goes by it).
struct KeptDecision {
    uint64_t nodes;
    int depth;
    int choice;
    uint32_t micros;
};
constexpr int decision_given_up = -1;

// Whether the run's recording, written or replayed, keeps decisions.
bool journal_keeps_decisions();
// A replay that makes every kept decision again from what was kept, and stops
// (exit_replay_differs) where one comes out otherwise; else it takes them as recorded.
extern bool replay_decides_again;
// While a decision is made, the clock readings and looks at the keys it takes
// are neither recorded nor replayed: hold returns the state release gives back.
JournalState hold_journal();
void release_journal(JournalState held);
void note_decision(const KeptDecision& made);
KeptDecision replay_decision();
// Of the decisions replayed so far: how many, and the longest, in microseconds.
void replay_decision_times(long& count, uint32_t& longest);
// A decision made again that differs from the recorded one: stops the replay.
[[noreturn]] void replay_decision_differs(const char* what);

// ---- Given by each backend ----

// Holds the replay to its pace: called with each recorded clock reading and
// typing time before the game gets it (the terminal waits; the script does not).
void replay_pace(long double recorded);
// Called at every replayed look at the keys (a search's listening), so that the
// viewer's keys are answered there too.
void replay_look();
// The replay cannot go on: says why (a line with the line number) and ends.
// clean is true when the recording simply ended there as the run did.
[[noreturn]] void replay_stop(const char* message, bool clean);
