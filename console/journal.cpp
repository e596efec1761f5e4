// Recordings: the writer (a buffer of whole lines, written out by write(2) so that
// a signal handler can flush it too) and the reader (the whole file in memory,
// its first lines checked at once, the values parsed one line at a time).
#include "console/journal.h"
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Writes down what a run takes in from outside (keys, clock, random numbers, terminal size) as
// lines of text, and hands the same values back in the same order on replay. journal_state tells
// which side is at work. Going out, the note_ functions fold like answers into runs and append
// whole lines to out_buffer, once open_recording and then record_settings have made the header.
// Coming in, open_replay checks the header and keeps the settings; the replay_ functions then draw
// records through take, which stops the replay when the run asks for another kind of value.
// finish_journal and close_replay end the two sides.
JournalState journal_state;

// One line of the format, at most:
//   y              a key test answered yes
//   n COUNT        COUNT key tests in a row answered no
//   k CODE         a key read (0..255)
//   c HEXFLOAT     a clock reading (%La), never falling back
//   r HEXFLOAT     a random number (%a) in [0, 1)
//   u HEX          a random number that is HEX / 2^32 (8 digits): what the generator gives
//   w CODE...      a look at the waiting keys that saw these (at most journal_most_codes)
//   e COUNT        COUNT looks in a row that saw none
//   a COUNT        COUNT looks in a row that saw what the last "w" line says
//   p HEXFLOAT     when the player typed (display only: the replay's pace)
//   z COLS ROWS    the terminal's size (display only)
//   end [HOW]      the run ended: nothing, "fatal CODE" or "signal N"
constexpr int journal_most_codes = 4000;
// Ten digits at most, which is what parse_record accepts for a count; it also fits the
// sig_atomic_t of run_count.
constexpr long journal_longest_run = 1000000000;
constexpr int settings_hex_per_line = 32;  // bytes of settings text per "x" line

// The signals write_buffer holds back while it writes. A signal whose handler calls
// journal_signal_end belongs in this list.
static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

// ---- Writer -----------------------------------------------------------------

constexpr size_t out_capacity = 1 << 16;
// No single line may be longer than this, since append empties the buffer only once before it
// copies.
static char out_buffer[out_capacity];
static volatile sig_atomic_t out_used;  // whole lines only: what a signal handler may write
static int out_fd = -1;
// Set at the first failed write and kept: later buffers are dropped without another try, and
// finish_journal reports out_errno.
static bool out_failed;
static int out_errno;
static char out_path[1024];
// header_written guards against a second settings block; exit_hook_set keeps at_exit registered
// once however many recordings are opened.
static bool header_written, exit_hook_set;

// One run of like answers not written yet: 'n', 'e' or 'a', and how many.
static char run_kind;
// Volatile and of a signal-safe type because journal_signal_end reads it to write out the run
// still pending.
static volatile sig_atomic_t run_count;

// The keys of the last "w" line: a search looks again and again at the same keys.
static int last_codes[journal_most_codes];
// Looks that see no keys leave this as it is, so an "a" line may follow an "e" line and still mean
// the last "w" line. The reader's seen_count behaves the same way.
static int last_code_count;

// The size noted last, so that note_size writes a line only for a change.
static int last_columns, last_rows;
static ScreenMode last_mode = mode_menu;

// write(2) to the end; safe in a signal handler.
static bool write_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t put = write(fd, bytes, length);
        // Interrupted before any byte went out, so the same bytes are tried again.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        // write may take only part of the bytes; the rest goes out in the next round.
        bytes += put;
        length -= size_t(put);
    }
    return true;
}

// With the ending signals held, so that a handler never writes the same bytes again.
static void write_buffer() {
    // Does nothing for an empty buffer, so it may be called at any time.
    if (out_fd < 0 || out_used == 0) return;
    sigset_t held, before;
    sigemptyset(&held);
    for (int sig : ending_signals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &before);
    if (!out_failed && !write_all(out_fd, out_buffer, size_t(out_used))) {
        out_failed = true;
        out_errno = errno;
    }
    // Emptied even after a failure, so that append has room again and the run can go on without
    // its recording.
    out_used = 0;
    // Puts back the caller's mask instead of unblocking the list, so signals that were held before
    // stay held. One that came in meanwhile is delivered now, when the buffer is already empty.
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

static void append(const char* text, size_t length) {
    // Flushes before the copy, so a line is never split between two buffers.
    if (size_t(out_used) + length > out_capacity) write_buffer();
    std::memcpy(out_buffer + out_used, text, length);
    out_used = sig_atomic_t(out_used + length);  // the line counts only once it is whole
}

static void append_text(const char* text) { append(text, std::strlen(text)); }

// Decimal digits without the C library, for the signal handler too.
static int put_number(char* at, long value) {
    char digits[24];
    int n = 0;
    // The loop runs at least once so that 0 gives "0". The digits come out lowest first, 407 as 7,
    // 0, 4, and are turned round below.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = 0; i < n; ++i) at[i] = digits[n - 1 - i];
    return n;
}

// Only formats the pending run and leaves run_count alone, without stdio, so both end_run and the
// signal handler can use it.
static int run_line(char* line) {
    int n = 0;
    line[n++] = run_kind;
    line[n++] = ' ';
    n += put_number(line + n, run_count);
    line[n++] = '\n';
    return n;
}

static void end_run() {
    if (run_count == 0) return;
    char line[32];
    int n = run_line(line);
    // Cleared before the line is appended, so that a handler coming in between never finds the run
    // both in the buffer and still pending.
    run_count = 0;
    append(line, size_t(n));
}

static void count_run(char kind) {
    // Another kind, or a full run, closes the one before. Three key tests answered no and then a
    // look without keys give "n 3" and a new run of kind 'e'.
    if (run_kind != kind || run_count >= journal_longest_run) end_run();
    run_kind = kind;
    run_count = run_count + 1;
}

static void append_line(const char* line, int length) {
    // The pending run happened before this line, so it must go out first; otherwise the replay
    // would meet the values in the wrong order.
    end_run();
    append(line, size_t(length));
}

static void at_exit() {
    // A replayed run that ends while values are left has gone another way than the recorded one,
    // so it is reported as a failure.
    if (replaying() && !replay_used_up()) {
        std::fprintf(stderr, "The run ended at line %d of the recording, before the recording did.\n",
                     replay_line());
        // _exit skips the usual flushing of streams, hence the flush by hand. It also makes the
        // exit status 65 whatever the program passed to exit.
        std::fflush(stderr);
        _exit(65);
    }
    // For a run that ends normally. If finish_journal was already called with another ending,
    // out_fd is -1 and this adds nothing.
    finish_journal("");
}

bool open_recording(const char* path, const char* program, const char* version, char* why) {
    // Recording and replay exclude each other. out_fd is tested as well because journal_state is
    // still off between this call and record_settings.
    if (out_fd >= 0 || journal_state != journal_off) {
        std::snprintf(why, journal_reason_capacity, "a recording is already open");
        return false;
    }
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        std::snprintf(why, journal_reason_capacity, "%.300s: cannot write the recording: %.150s", path, std::strerror(errno));
        return false;
    }
    out_fd = fd;
    // All writer state is reset, so a second recording in the same process does not refer to keys
    // or a size noted in the first.
    out_failed = false;
    out_used = 0;
    run_count = 0;
    last_code_count = 0;
    last_columns = last_rows = 0;
    last_mode = mode_menu;
    header_written = false;
    std::snprintf(out_path, sizeof out_path, "%s", path);
    char line[256];
    // The reader splits the second line at blanks and wants exactly two words, so neither program
    // nor version may contain one.
    int n = std::snprintf(line, sizeof line, "%s %d\nprogram %s %s\n", journal_magic, journal_format, program, version);
    append(line, size_t(n));
    if (!exit_hook_set) std::atexit(at_exit);
    exit_hook_set = true;
    return true;
}

// Only a regular file is read: a pipe or a device could block or change under us.
static char* read_settings_copy(const char* path, size_t& size) {
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so that fstat below can
    // turn it down instead of the program hanging.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info;
    char* bytes = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) bytes = static_cast<char*>(std::malloc(journal_settings_capacity));
    size = 0;
    // A read may give less than asked, so it goes on until the end of the file or a full buffer.
    // The caller frees the result; null means the file could not be read.
    while (bytes && size < journal_settings_capacity) {
        ssize_t got = read(fd, bytes + size, journal_settings_capacity - size);
        if (got < 0 && errno == EINTR) continue;
        // A failed read discards the part already read: the header then says "settings none" and
        // not a cut text.
        if (got < 0) {
            std::free(bytes);
            bytes = nullptr;
        }
        if (got <= 0) break;
        size += size_t(got);
    }
    close(fd);
    return bytes;
}

void record_settings(const char* settings_path) {
    if (out_fd < 0 || header_written) return;
    size_t size = 0;
    char* bytes = read_settings_copy(settings_path, size);
    // Room for "x ", 64 hex digits and the newline, 67 characters in all.
    char line[2 * settings_hex_per_line + 8];
    if (!bytes) {
        append_text("settings none\n");
    } else {
        int n = std::snprintf(line, sizeof line, "settings %zu\n", size);
        append(line, size_t(n));
        static const char hex[] = "0123456789abcdef";
        // 70 bytes of settings make three lines, of 32, 32 and 6 bytes. An empty file makes none,
        // and "settings 0" still sets it apart from a missing one.
        for (size_t at = 0; at < size; at += settings_hex_per_line) {
            n = 0;
            line[n++] = 'x';
            line[n++] = ' ';
            for (size_t i = at; i < size && i < at + settings_hex_per_line; ++i) {
                // The cast keeps bytes from 128 up from turning into a negative index where char
                // is signed.
                line[n++] = hex[uint8_t(bytes[i]) >> 4];
                line[n++] = hex[uint8_t(bytes[i]) & 15];
            }
            line[n++] = '\n';
            append(line, size_t(n));
        }
        std::free(bytes);
    }
    header_written = true;
    // Only now do values count as recorded, so none can land between the header lines.
    journal_state = journal_recording;
    // The header reaches the file at once, so even a run that is killed leaves a recording whose
    // start can be read.
    write_buffer();
}

void flush_journal() {
    if (!recording()) return;
    // The pending run goes into the buffer first, or the file would lack the latest answers.
    end_run();
    write_buffer();
}

void finish_journal(const char* how) {
    if (out_fd < 0) return;
    // A run may end before its settings were read; the reader insists on a settings line, so the
    // header is completed first.
    if (!header_written) record_settings("");
    end_run();
    char line[96];
    int n = std::snprintf(line, sizeof line, how && how[0] ? "end %s\n" : "end\n", how);
    append(line, size_t(n));
    write_buffer();
    // close can report a write error that the system held back, so its result counts too, unless
    // an earlier error is already kept.
    if (close(out_fd) != 0 && !out_failed) {
        out_failed = true;
        out_errno = errno;
    }
    out_fd = -1;
    journal_state = journal_off;
    if (out_failed)
        std::fprintf(stderr, "%s: the recording is incomplete: %s\n", out_path, std::strerror(out_errno));
}

// Called from a signal handler, so it keeps to write(2) and plain copying, without stdio or memory
// allocation. It puts out the whole lines in the buffer, then the pending run, then the end line,
// the order finish_journal keeps.
void journal_signal_end(int sig) {
    if (journal_state != journal_recording || out_fd < 0) return;
    int fd = out_fd;
    out_fd = -1;  // the process ends; nothing writes after this
    write_all(fd, out_buffer, size_t(out_used));
    char line[64];
    // The run is formatted on the stack and not appended to out_buffer, which the interrupted code
    // may be in the middle of filling.
    int n = run_count > 0 ? run_line(line) : 0;
    std::memcpy(line + n, "end signal ", 11);
    n += 11;
    n += put_number(line + n, sig);
    line[n++] = '\n';
    write_all(fd, line, size_t(n));
}

void note_key_test(bool answer) {
    if (!recording()) return;
    // Programs test for keys over and over while they wait, so the "no" answers are only counted;
    // a "yes" gets its own line.
    if (!answer) return count_run('n');
    append_line("y\n", 2);
}

void note_key(int code) {
    if (!recording()) return;
    char line[16];
    // Kept to one byte, the range 0..255 that parse_record accepts.
    append_line(line, std::snprintf(line, sizeof line, "k %d\n", code & 255));
}

void note_clock(long double seconds) {
    if (!recording()) return;
    char line[64];
    // A hexadecimal float keeps each bit of the value; a decimal one could round, and the replay
    // would then run on a slightly different clock.
    append_line(line, std::snprintf(line, sizeof line, "c %La\n", seconds));
}

void note_random(double value) {
    if (!recording()) return;
    char line[64];
    double scaled = value * 4294967296.0;  // exact: a power of two
    // A value with at most 32 binary places goes out as eight hex digits: 0.5 gives 2147483648 and
    // the line "u 80000000". Others take the longer %a form, so nothing is rounded either way.
    if (value >= 0 && value < 1 && scaled == std::floor(scaled))
        return append_line(line, std::snprintf(line, sizeof line, "u %08lx\n", static_cast<unsigned long>(scaled)));
    append_line(line, std::snprintf(line, sizeof line, "r %a\n", value));
}

void note_waiting(const int* codes, int count) {
    if (!recording()) return;
    if (count <= 0) return count_run('e');
    if (count > journal_most_codes) count = journal_most_codes;
    // The same keys as in the last "w" line only add to an "a" run, which keeps a long search from
    // filling the file with equal lists.
    if (count == last_code_count && std::memcmp(codes, last_codes, sizeof *codes * size_t(count)) == 0)
        return count_run('a');
    // Each code takes a blank and at most three digits; the 8 more cover the 'w' and the newline.
    // Static because of its size, about 16,000 bytes.
    static char line[journal_most_codes * 4 + 8];
    int n = 0;
    line[n++] = 'w';
    for (int i = 0; i < count; ++i) {
        line[n++] = ' ';
        n += put_number(line + n, codes[i] & 255);
        last_codes[i] = codes[i];
    }
    last_code_count = count;
    line[n++] = '\n';
    append_line(line, n);
}

void note_size(int columns, int rows) {
    if (!recording() || (columns == last_columns && rows == last_rows)) return;
    last_columns = columns;
    last_rows = rows;
    char line[48];
    append_line(line, std::snprintf(line, sizeof line, "z %d %d\n", columns, rows));
}

void note_pace(long double seconds) {
    if (!recording()) return;
    char line[64];
    append_line(line, std::snprintf(line, sizeof line, "p %La\n", seconds));
}

void note_mode(ScreenMode mode) {
    ScreenMode before = last_mode;
    // Kept up to date while nothing is recorded too, so the comparison is with the mode that
    // really came before.
    last_mode = mode;
    // Going from a match back to the menu is the point where everything so far is put in the file,
    // the unfinished run included.
    if (recording() && before == mode_match && mode == mode_menu) flush_journal();
}

// ---- Reader -----------------------------------------------------------------

static char* in_bytes;
// in_pos is the start of the next unread line; in_bytes has no terminator, so in_size is the only
// bound.
static size_t in_size, in_pos;
static int in_line;  // the number of the line read last
static char in_name[1024];
static char* settings_copy;
static size_t settings_size;
// Tells a recorded run without a settings file from one whose file was empty; in both
// settings_size is 0.
static bool settings_present;
static char temp_settings[1024];

// The record read but not used up yet.
struct Record {
    char kind;  // as in the format; 'E' for the end line
    // "n 3" is loaded once and answers three calls: take counts this down and the record is used
    // up at 0.
    long count;  // a run's answers left
    long double value;
    int code;
    int codes[journal_most_codes];
    int code_count;
    int columns, rows;
    char how[64];
};
static Record current;
// True while current still has something to give: a run with answers left, or the end line, which
// is never used up.
static bool current_ready;
// The line current came from. in_line alone would not do for messages, since it counts lines read
// and not the record in use.
static int current_line;
static long double last_clock;

// Each call of next_line overwrites this, so a pointer it returned is good only until the next
// call.
static char line_text[journal_line_capacity + 1];

// The next line, without its newline, into line_text. Null at the end of the
// file; a last line without its newline is cut short, hence damage.
static const char* next_line(const char*& damage) {
    damage = nullptr;
    if (in_pos >= in_size) return nullptr;
    const char* start = in_bytes + in_pos;
    const void* found = std::memchr(start, '\n', in_size - in_pos);
    // Counted before the checks, so that a damaged line is reported under its own number.
    ++in_line;
    if (!found) {
        damage = "the line is cut short";
        return nullptr;
    }
    size_t length = size_t(static_cast<const char*>(found) - start);
    in_pos += length + 1;
    if (length > size_t(journal_line_capacity)) {
        damage = "the line is too long";
        return nullptr;
    }
    std::memcpy(line_text, start, length);
    line_text[length] = 0;
    // The parsers stop at the first NUL, so anything behind one would go unnoticed.
    if (std::strlen(line_text) != length) {
        damage = "the line holds a NUL byte";
        return nullptr;
    }
    return line_text;
}

// A decimal count of at most digits digits, nothing else: the whole of text.
static bool read_count(const char*& text, int digits, long low, long high, long& value) {
    const char* start = text;
    value = 0;
    while (*text >= '0' && *text <= '9' && text - start < digits) value = value * 10 + (*text++ - '0');
    // With digits = 3, "1234" fails here, since a fourth digit is left over. "72 80" gives 72 and
    // leaves text at the blank, where the caller goes on.
    if (text == start || (*text >= '0' && *text <= '9')) return false;
    return value >= low && value <= high;
}

static bool read_whole_count(const char* text, int digits, long low, long high, long& value) {
    return read_count(text, digits, low, high, value) && *text == 0;
}

// A hexadecimal float as printf's %a writes it: "0x" first, all of text used.
static bool read_hex_float(const char* text, long double& value) {
    // strtold alone would also take leading blanks, decimal numbers, "inf" and "nan"; asking for
    // the prefix shuts these out. isfinite below turns down a value too large for the type.
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtold(text, &end);
    return end && *end == 0 && end != text && std::isfinite(value);
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static const char* what_kind(char kind) {
    switch (kind) {
    case 'y': case 'n': return "a key test";
    case 'k': return "a key";
    case 'c': return "a clock reading";
    case 'r': return "a random number";
    case 'w': case 'e': case 'a': return "a look at the waiting keys";
    default: return "something else";
    }
}

// Parses one value line into r; null, or what is wrong with it.
static const char* parse_record(const char* text, Record& r) {
    char kind = text[0];
    if (kind == 0) return "the line is empty";
    // Tested before the one-letter kinds because 'e' is one of them: "e 5" is a run of empty
    // looks, "end" the last line.
    if (std::strncmp(text, "end", 3) == 0 && (text[3] == 0 || text[3] == ' ')) {
        r.kind = 'E';
        std::snprintf(r.how, sizeof r.how, "%s", text[3] ? text + 4 : "");
        return nullptr;
    }
    if (text[1] != 0 && text[1] != ' ') return "the line is not a recorded value";
    // Without an argument this points at the terminator, so each number parser below fails on it
    // instead of reading past the line.
    const char* arg = text[1] ? text + 2 : text + 1;
    r.kind = kind;
    r.count = 1;
    long number = 0;
    switch (kind) {
    case 'y':
        return text[1] ? "the line is not a recorded value" : nullptr;
    case 'n': case 'e': case 'a':
        if (!read_whole_count(arg, 10, 1, journal_longest_run, number)) return "the count is damaged";
        r.count = number;
        return nullptr;
    case 'k':
        if (!read_whole_count(arg, 3, 0, 255, number)) return "the key code is damaged";
        r.code = int(number);
        return nullptr;
    case 'c': case 'p':
        if (!read_hex_float(arg, r.value) || r.value < 0 || r.value > journal_clock_limit)
            return "the clock reading is damaged";
        return nullptr;
    case 'r':
        if (!read_hex_float(arg, r.value) || r.value < 0 || r.value >= 1) return "the random number is damaged";
        return nullptr;
    case 'u': {
        unsigned long bits = 0;
        int digits = 0;
        // The terminator is no hex digit, so a short line ends the loop early; arg[8] is looked at
        // only after eight good digits.
        for (; digits < 8 && hex_digit(arg[digits]) >= 0; ++digits) bits = bits * 16 + unsigned(hex_digit(arg[digits]));
        if (digits != 8 || arg[8] != 0) return "the random number is damaged";
        // From here on both spellings of a random number are one kind, so take("r") serves either.
        // Dividing by 2^32 is exact: 80000000 gives back 0.5.
        r.kind = 'r';
        r.value = double(bits) / 4294967296.0;
        return nullptr;
    }
    case 'w':
        r.code_count = 0;
        for (const char* at = arg;;) {
            // The full list is tested before the next code is read, so codes is never overrun. "w
            // 0 72" gives two codes; a blank at the end of the line is damage, because a code must
            // follow it.
            if (r.code_count == journal_most_codes || !read_count(at, 3, 0, 255, number))
                return "the waiting keys are damaged";
            r.codes[r.code_count++] = int(number);
            if (*at == 0) return nullptr;
            if (*at++ != ' ') return "the waiting keys are damaged";
        }
    case 'z': {
        long rows = 0;
        if (!read_count(arg, 4, 1, 9999, number) || *arg == 0 || *arg++ != ' ' ||
            !read_whole_count(arg, 4, 1, 9999, rows))
            return "the terminal size is damaged";
        r.columns = int(number);
        r.rows = int(rows);
        return nullptr;
    }
    default:
        return "the line is not a recorded value";
    }
}

static char stop_message[journal_reason_capacity];

[[noreturn]] static void stop_at(int line, const char* reason, bool clean) {
    std::snprintf(stop_message, sizeof stop_message, "replay stopped at line %d of %.300s: %.180s", line, in_name, reason);
    // Must come before replay_stop: with the state off, at_exit sees no unfinished replay and
    // prints no second message.
    journal_state = journal_off;  // said once: the end of the program adds nothing
    replay_stop(stop_message, clean);
}

// The next record into current; null, or what stops the replay (set in why/clean).
static const char* load_record(bool& clean) {
    // Whatever stops the load here is damage or a cut file, never a proper end; the end line loads
    // as a record and take deals with it.
    clean = false;
    const char* damage = nullptr;
    const char* text = next_line(damage);
    current_line = in_line;
    if (!text && damage) return damage;
    if (!text) {
        // No line was read, so the message names the one that should have come next.
        current_line = in_line + 1;
        return "the recording stops here without its end line (the run was cut off)";
    }
    if (const char* wrong = parse_record(text, current)) return wrong;
    current_ready = true;
    return nullptr;
}

// Takes display records as they come, up to the next value; stops where none can be had.
static Record& take(const char* kinds) {
    // kinds lists the record kinds the caller can use, the first of them naming the request in the
    // message. The loop passes size and pace records to the display and ends at the first record
    // that is neither.
    for (;;) {
        if (!current_ready) {
            bool clean;
            if (const char* why = load_record(clean)) stop_at(current_line, why, clean);
        }
        if (current.kind == 'p') {
            current_ready = false;
            replay_pace(current.value);
            continue;
        }
        if (current.kind == 'z') {
            current_ready = false;
            replay_size(current.columns, current.rows);
            continue;
        }
        break;
    }
    // The run wants another value although the recorded one had ended. That is the proper end of a
    // replay, hence clean is true.
    if (current.kind == 'E') {
        char reason[128];
        std::snprintf(reason, sizeof reason, "the recording ends here (the run ended%s%s)",
                      current.how[0] ? " by " : " normally", current.how);
        stop_at(current_line, reason, true);
    }
    if (!std::strchr(kinds, current.kind)) {
        char reason[160];
        std::snprintf(reason, sizeof reason, "the recording has %s where the run takes %s",
                      what_kind(current.kind), what_kind(kinds[0]));
        stop_at(current_line, reason, false);
    }
    // A run stays ready until its last answer. The reference returned stays good after that too,
    // as current is overwritten only when the next record is loaded.
    if (--current.count <= 0) current_ready = false;
    return current;
}

bool replay_key_test() { return take("yn").kind == 'y'; }

int replay_key() { return take("k").code; }

long double replay_clock() {
    Record& r = take("c");
    // parse_record checks each reading by itself; the order between readings can only be checked
    // here. Equal readings are allowed.
    if (r.value < last_clock) stop_at(current_line, "the clock falls back", false);
    last_clock = r.value;
    // Clock readings set the replay's pace just as "p" lines do.
    replay_pace(r.value);
    return r.value;
}

double replay_random() { return double(take("r").value); }

// The keys of the last "w" line read, for the "a" lines after it.
static int seen_codes[journal_most_codes];
static int seen_count;

int replay_waiting(int* codes, int capacity) {
    Record& r = take("wea");
    if (r.kind == 'e') return 0;
    if (r.kind == 'w') {
        // Copied out of current because the next record loaded may overwrite it, while later "a"
        // lines still need these keys.
        std::memcpy(seen_codes, r.codes, sizeof *r.codes * size_t(r.code_count));
        seen_count = r.code_count;
    } else if (seen_count == 0) {
        stop_at(current_line, "the waiting keys repeat no look", false);
    }
    // The recorded run can have seen no more keys than it asked for, so a longer list means this
    // run is asking differently; it stops instead of cutting the list.
    if (seen_count > capacity) stop_at(current_line, "more waiting keys than the run looks at", false);
    for (int i = 0; i < seen_count; ++i) codes[i] = seen_codes[i];
    return seen_count;
}

// With a record in hand this is its line; otherwise it is the line that would be read next.
int replay_line() { return current_ready ? current_line : in_line + 1; }

// Reads on past display records without showing them. Only the end line counts as used up: a value
// left over, damage or a missing end line gives false.
bool replay_used_up() {
    if (journal_state != journal_replaying) return true;
    for (;;) {
        if (!current_ready) {
            bool clean;
            if (load_record(clean)) return false;
        }
        if (current.kind != 'p' && current.kind != 'z') return current.kind == 'E';
        current_ready = false;
    }
}

static bool refuse(char* why, const char* format, const char* a = "", const char* b = "", const char* c = "") {
    char reason[journal_reason_capacity];
    std::snprintf(reason, sizeof reason, format, a, b, c);
    // The message is built before close_replay, which clears in_name. Everything the failed
    // opening took is released there, so callers just return the result.
    std::snprintf(why, journal_reason_capacity, "%.300s: %.200s", in_name, reason);
    close_replay();
    return false;
}

// The first lines: format, program and version, the settings text.
static bool read_header(const char* program, const char* version, char* why) {
    const char* damage = nullptr;
    const char* text = next_line(damage);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%s %d", journal_magic, journal_format);
    if (!text || std::strcmp(text, expected) != 0) {
        size_t magic = std::strlen(journal_magic);
        long format = 0;
        // A right first word with another format number gets a message of its own, so the user
        // learns that it is a recording after all.
        if (text && std::strncmp(text, journal_magic, magic) == 0 && text[magic] == ' ' &&
            read_whole_count(text + magic + 1, 9, 0, 999999999, format)) {
            char mine[16];
            std::snprintf(mine, sizeof mine, "%d", journal_format);
            return refuse(why, "a recording in format %s; this program reads format %s", text + magic + 1, mine);
        }
        return refuse(why, "not a Zoltrane recording");
    }
    text = next_line(damage);
    char name[64], made_by[64], rest[2];
    // The %1s catches a third word: sscanf must give exactly 2, so extra text on the line is
    // refused.
    if (!text || std::strncmp(text, "program ", 8) != 0 ||
        std::sscanf(text + 8, "%63s %63s %1s", name, made_by, rest) != 2)
        return refuse(why, "the recording is damaged at line 2 (program and version)");
    if (std::strcmp(name, program) != 0) return refuse(why, "a recording of %s, not of %s", name, program);
    // The versions must be equal, character for character; a newer program does not replay an
    // older recording.
    if (std::strcmp(made_by, version) != 0) {
        char theirs[160];
        std::snprintf(theirs, sizeof theirs, "%s %s", name, made_by);
        return refuse(why, "recorded by %s; this is %s %s", theirs, program, version);
    }
    text = next_line(damage);
    long size = 0;
    settings_present = !(text && std::strcmp(text, "settings none") == 0);
    if (settings_present && (!text || std::strncmp(text, "settings ", 9) != 0 ||
                             !read_whole_count(text + 9, 8, 0, long(journal_settings_capacity), size)))
        return refuse(why, "the recording is damaged at line 3 (the settings text)");
    // One byte more than the text, so that an empty or absent settings text still asks for a block
    // of nonzero size.
    settings_copy = static_cast<char*>(std::malloc(size_t(size) + 1));
    if (!settings_copy) return refuse(why, "no memory for the settings text");
    settings_size = 0;
    while (settings_size < size_t(size)) {
        text = next_line(damage);
        char at[16];
        std::snprintf(at, sizeof at, "%d", text || damage ? in_line : in_line + 1);
        if (!text || text[0] != 'x' || text[1] != ' ')
            return refuse(why, "the recording is damaged at line %s (the settings text)", at);
        const char* hex = text + 2;
        size_t digits = std::strlen(hex);
        // A line must hold whole bytes, at least one and at most 32, and not go beyond the size
        // announced, which is also what keeps the copy within its block.
        if (digits == 0 || digits % 2 || digits > 2 * settings_hex_per_line || settings_size + digits / 2 > size_t(size))
            return refuse(why, "the recording is damaged at line %s (the settings text)", at);
        for (size_t i = 0; i < digits; i += 2) {
            int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
            if (high < 0 || low < 0) return refuse(why, "the recording is damaged at line %s (the settings text)", at);
            settings_copy[settings_size++] = char(high * 16 + low);
        }
    }
    return true;
}

bool open_replay_text(const char* bytes, size_t size, const char* program, const char* version, char* why) {
    if (journal_state != journal_off) {
        std::snprintf(why, journal_reason_capacity, "a recording is already open");
        return false;
    }
    // Text given straight from memory has no path, so messages need a name; open_replay sets the
    // path beforehand.
    if (in_name[0] == 0) std::snprintf(in_name, sizeof in_name, "the recording");
    if (size > journal_file_capacity) return refuse(why, "the recording is too large");
    // The reader works on its own copy, so the caller may free bytes as soon as this returns.
    in_bytes = static_cast<char*>(std::malloc(size ? size : 1));
    if (!in_bytes) return refuse(why, "no memory for the recording");
    if (size) std::memcpy(in_bytes, bytes, size);
    in_size = size;
    in_pos = 0;
    in_line = 0;
    current_ready = false;
    last_clock = 0;
    seen_count = 0;
    if (!read_header(program, version, why)) return false;
    // Set last, when the header has proved good; until then replay_used_up reports nothing left.
    journal_state = journal_replaying;
    return true;
}

bool open_replay(const char* path, const char* program, const char* version, char* why) {
    std::snprintf(in_name, sizeof in_name, "%s", path);
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int code = fd < 0 ? errno : EINVAL;
        if (fd >= 0) close(fd);
        // The reason is written here and not by refuse, because nothing has been loaded yet that
        // would need closing.
        std::snprintf(why, journal_reason_capacity, "%.300s: cannot read the recording: %.150s", path,
                      code == EINVAL ? "not a regular file" : std::strerror(code));
        in_name[0] = 0;
        return false;
    }
    if (size_t(info.st_size) > journal_file_capacity) {
        close(fd);
        return refuse(why, "the recording is too large");
    }
    // One byte more than the file's size, so an empty file still gets a block and the usual last
    // read finds the end of the file.
    size_t size = 0, capacity = size_t(info.st_size) + 1;
    char* bytes = static_cast<char*>(std::malloc(capacity));
    while (bytes && size < capacity) {
        ssize_t got = read(fd, bytes + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += size_t(got);
    }
    close(fd);
    if (!bytes) return refuse(why, "no memory for the recording");
    bool opened = open_replay_text(bytes, size, program, version, why);
    std::free(bytes);
    return opened;
}

void close_replay() {
    // Also drops the copy of the settings made for the program, if that is still there. Every step
    // can be repeated, so closing twice or after a half-finished opening does no harm.
    journal_settings_read();
    std::free(in_bytes);
    std::free(settings_copy);
    in_bytes = settings_copy = nullptr;
    in_size = in_pos = settings_size = 0;
    in_line = 0;
    current_ready = false;
    in_name[0] = 0;
    if (journal_state == journal_replaying) journal_state = journal_off;
}

// The text stays the journal's own and is good until close_replay. It has no terminator, so the
// size must be used.
const char* replay_settings_text(size_t& size, bool& present) {
    size = settings_size;
    present = settings_present;
    return settings_copy;
}

// The copy lives in memory where it can (a memfd, named through /proc), so that
// nothing stays behind whatever ends the run; else in a temporary file.
static int settings_fd = -1;

// Call it just before the settings are read, and journal_settings_read after. While recording it
// puts the file's text in the header and leaves path alone; in a replay it changes path to lead to
// the recorded text.
void journal_settings(char* path, size_t capacity) {
    if (out_fd >= 0 && !header_written) return record_settings(path);
    if (!replaying()) return;
    if (!settings_present) {  // read_settings then fails as the recorded run did
        std::snprintf(path, capacity, "%s", "(the recorded run had no settings file)");
        return;
    }
    int fd = memfd_create("zoltrane-recorded-settings", MFD_CLOEXEC);
    if (fd >= 0 && write_all(fd, settings_copy, settings_size)) {
        std::snprintf(path, capacity, "/proc/self/fd/%d", fd);
        struct stat info;
        // The name works only where /proc is mounted, so it is tried before it is handed out; if
        // it fails, the temporary file below is used.
        if (stat(path, &info) == 0) {
            // The descriptor must stay open as long as the path is in use, since the path is only
            // a name for it; journal_settings_read closes it.
            settings_fd = fd;
            return;
        }
    }
    if (fd >= 0) close(fd);
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !folder[0]) folder = "/tmp";
    std::snprintf(temp_settings, sizeof temp_settings, "%s/zoltrane-replay-XXXXXX", folder);
    fd = mkostemp(temp_settings, O_CLOEXEC);
    if (fd < 0) {
        char reason[160];
        std::snprintf(reason, sizeof reason, "no temporary file for the recorded settings: %s", std::strerror(errno));
        // No file was made, so the name is cleared and journal_settings_read has nothing to
        // remove.
        temp_settings[0] = 0;
        replay_stop(reason, false);
    }
    bool written = write_all(fd, settings_copy, settings_size);
    close(fd);
    if (!written) {
        // Removes the half-written file before the replay is stopped.
        journal_settings_read();
        replay_stop("the recorded settings could not be written to a temporary file", false);
    }
    std::snprintf(path, capacity, "%s", temp_settings);
}

// Call it once the settings have been read; the path from journal_settings is useless afterwards.
// Both marks are reset, so further calls, such as the one in close_replay, do nothing.
void journal_settings_read() {
    if (settings_fd >= 0) close(settings_fd);
    settings_fd = -1;
    if (temp_settings[0]) unlink(temp_settings);
    temp_settings[0] = 0;
}
