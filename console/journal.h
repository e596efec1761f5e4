// Recordings of a run: every value the game takes from the console layer, kept in
// a line-based text file as the run goes, and read back so that a replay takes
// exactly the same values. Both backends call the note_ and replay_ functions
// from their input functions; the game never sees which one runs.
#pragma once
#include <cstddef>
#include "console/console.h"

// The first line of every recording; the number is the format's version.
constexpr char journal_magic[] = "zoltrane-recording";
constexpr int journal_format = 1;

// Limits of the format: longer lines and larger files are damage.
constexpr int journal_line_capacity = 16384;
constexpr size_t journal_file_capacity = size_t(1) << 28;
constexpr size_t journal_settings_capacity = (size_t(1) << 20) + 1;  // more than any settings read takes
constexpr int journal_reason_capacity = 512;

// Clock readings beyond this (about 115 days of running since a midnight) are
// damage: the game turns the clock into 32-bit counts.
constexpr long double journal_clock_limit = 1e7L;

enum JournalState { journal_off, journal_recording, journal_replaying };
extern JournalState journal_state;

inline bool recording() { return journal_state == journal_recording; }
inline bool replaying() { return journal_state == journal_replaying; }

// ---- Recording ----

// Creates the file and writes its first lines; the values follow once the
// settings are known (record_settings). False with a one-line reason in why.
bool open_recording(const char* path, const char* program, const char* version, char* why);
// Keeps the text of the settings file the run starts with (or its absence)
// and starts recording the run's values.
void record_settings(const char* settings_path);
// Writes out what is buffered; at every match end and on every way out.
void flush_journal();
// The last line ("end", "end fatal 2"), then the file is closed. how may be
// empty (a normal end). Also ends a replay, checking that it used the recording up.
void finish_journal(const char* how);
// From an ending signal's handler: the buffer and "end signal N" by write(2) only.
void journal_signal_end(int sig);

// The values as the run takes them; each returns what it was given.
void note_key_test(bool answer);
void note_key(int code);
void note_clock(long double seconds);
void note_random(double value);
void note_waiting(const int* codes, int count);
// For the replay's display only: the terminal's size and when a key was typed.
void note_size(int columns, int rows);
void note_pace(long double seconds);
void note_mode(ScreenMode mode);  // a switch to the menu ends a match: flush

// ---- Replaying ----

// Reads a recording whole and checks its first lines: the program and version
// must be these. False with a one-line reason in why ("... is a recording of duel").
bool open_replay(const char* path, const char* program, const char* version, char* why);
bool open_replay_text(const char* bytes, size_t size, const char* program, const char* version, char* why);
void close_replay();  // drops the recording; the state goes back to journal_off

// The recorded settings text; present is false for a run whose file was missing.
const char* replay_settings_text(size_t& size, bool& present);
// Copies the recorded settings text into a private temporary file and puts its
// name into path (capacity bytes), so the settings are read as they were; the
// copy goes at journal_settings_read. A run that had no file gets a name that
// does not exist.
void journal_settings(char* path, size_t capacity);
void journal_settings_read();

// The next recorded value. Where the recording has something else, is damaged or
// has ended, replay_stop is called with the line and the reason.
bool replay_key_test();
int replay_key();
long double replay_clock();
double replay_random();
int replay_waiting(int* codes, int capacity);

// Where the replay stands: the line it reads next, and whether the recording
// is used up (its end line, if any, is all that is left).
int replay_line();
bool replay_used_up();

// ---- Given by each backend ----

// Holds the replay to its pace: called with each recorded clock reading and
// typing time before the game gets it (the terminal waits; the script does not).
void replay_pace(long double recorded);
// The recorded terminal's size, for the display.
void replay_size(int columns, int rows);
// The replay cannot go on: says why (a line with the line number) and ends.
// clean is true when the recording simply ended there as the run did.
[[noreturn]] void replay_stop(const char* message, bool clean);
