// Every instance of the recordings' state, in one place (see journal_state.h).
#include "journal/journal_state.h"

namespace journal_room {

// The reader's.
char in_buffer[in_capacity];
size_t in_start, in_end;
bool in_ended;
// Not 0, which is itself a valid descriptor.
int in_fd = -1;
const char* in_memory;
size_t in_memory_left;
char in_error[160];
int in_line;
char in_name[1024];
char line_text[journal_line_capacity + 1];
Record current;
bool current_ready;
int current_line;
long double last_clock;
char* settings_copy;
size_t settings_size;
bool settings_present;
char made_by[160], this_program[160];
char stop_message[journal_reason_capacity];
int seen_codes[journal_most_codes];
int seen_count;
long decisions_taken;
uint32_t longest_decision;
char verdict[journal_reason_capacity];
char recorded_options[journal_options_capacity];
int options_line;
int read_format;

// The writer's.
char out_buffer[out_capacity];
// Raised after append has copied the bytes, so a signal handler arriving in between leaves the
// unfinished line out.
volatile sig_atomic_t out_used;
// Below zero means no recording is open; at 0, open_recording would refuse.
volatile sig_atomic_t out_fd = -1;
bool out_failed;
int out_errno;
char out_path[PATH_MAX];
bool header_written, exit_hook_set;
int written_format;
int64_t written_at;
volatile sig_atomic_t rename_pending;
char temp_path[PATH_MAX + 8], target_path[PATH_MAX];
volatile char run_kind;
// end_run zeroes this before appending the line, so a signal in between loses the run rather than
// writing it twice.
volatile sig_atomic_t run_count;
int last_codes[journal_most_codes];
int last_code_count;
// Codes are masked to 255, so each takes at most four bytes, a space and three digits.
char keys_line[journal_most_codes * 4 + 8];

}  // namespace journal_room

// Declared in journal.h.
JournalState journal_state;
bool replay_decides_again;
bool replay_headless;
void (*describe_replay)(char* text, size_t capacity);
