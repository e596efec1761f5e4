// The recordings' state, for journal_read.cpp and journal_write.cpp alone: all
// of it is defined in journal/state.cpp. The signal handlers' part is volatile.
#pragma once
#include <limits.h>
#include <signal.h>
#include <cstddef>
#include <cstdint>
#include "journal/journal.h"

// Named apart, as every name here was its file's own.
namespace journal_room {

// ---- The reader (journal_read.cpp) ----

// The file comes in by the buffer, so a replay holds little of it at a time.
constexpr size_t in_capacity = 1 << 16;
static_assert(in_capacity > size_t(journal_line_capacity) + 1, "a whole line fits the buffer");
extern char in_buffer[in_capacity];
extern size_t in_start, in_end;  // the bytes not taken yet
extern bool in_ended;            // nothing more to come
extern int in_fd;
extern const char* in_memory;    // or the recording as bytes in memory
extern size_t in_memory_left;
extern char in_error[160];       // why the file could not be read on
extern int in_line;  // the number of the line read last
extern char in_name[1024];

extern char line_text[journal_line_capacity + 1];

// The record read but not used up yet.
struct Record {
    char kind;  // as in the format; 'E' for the end line
    long count;  // a run's answers left
    long double value;
    int code;
    int codes[journal_most_codes];
    int code_count;
    KeptDecision decision;
    char how[64];
};
extern Record current;
extern bool current_ready;
extern int current_line;
extern long double last_clock;

extern char* settings_copy;
extern size_t settings_size;
extern bool settings_present;
extern char made_by[160], this_program[160];  // "solo 1.01"

extern char stop_message[journal_reason_capacity];

// The keys of the last "w" line read, for the "a" lines after it.
extern int seen_codes[journal_most_codes];
extern int seen_count;

extern long decisions_taken;
extern uint32_t longest_decision;

extern char verdict[journal_reason_capacity];

extern char recorded_options[journal_options_capacity];
extern int options_line;
extern int read_format;

// ---- The writer (journal_write.cpp) ----

constexpr size_t out_capacity = 1 << 16;
extern char out_buffer[out_capacity];
extern volatile sig_atomic_t out_used;  // whole lines only: what a signal handler may write
extern volatile sig_atomic_t out_fd;
extern bool out_failed;
extern int out_errno;
extern char out_path[PATH_MAX];
extern bool header_written, exit_hook_set;
extern int written_format;
extern int64_t written_at;  // when the buffer was last written out

// An earlier recording is replaced at the first write-out: until then the new
// one stands beside it under this name.
extern volatile sig_atomic_t rename_pending;
extern char temp_path[PATH_MAX + 8], target_path[PATH_MAX];

// One run of like answers not written yet: 'n', 'e' or 'a', and how many.
extern volatile char run_kind;
extern volatile sig_atomic_t run_count;

// The keys of the last "w" line: a search looks again and again at the same keys.
extern int last_codes[journal_most_codes];
extern int last_code_count;
extern char keys_line[journal_most_codes * 4 + 8];  // a "w" line as it is made

}  // namespace journal_room
using namespace journal_room;
