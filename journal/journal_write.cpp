// The recording writer: a buffer of whole lines, written out by write(2) alone
// so that a signal handler can flush it too, into a new file or one written
// beside an earlier recording and renamed over it.
#include "journal/journal.h"
#include "journal/journal_state.h"
#include "console/system.h"
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>


// The lines are described in journal_read.cpp. A run of like answers is written
// as one line once it ends, or once it is this long (about a second of a
// search's looks), so that a kill loses little of it.
constexpr long longest_written_run = 1024;
constexpr int settings_hex_per_line = 32;  // bytes of settings text per "x" line
constexpr int64_t write_out_ns = 1000000000;  // at least once a second




static int64_t coarse_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Safe in a signal handler too.
static void rename_into_place() {
    if (!rename_pending) return;
    rename_pending = 0;
    if (rename(temp_path, target_path) != 0 && !out_failed) {
        out_failed = true;
        out_errno = errno;
    }
}

static void write_buffer() {
    if (out_fd < 0) return;
    sigset_t held, before;
    sigemptyset(&held);
    add_ending_signals(held);  // so that no handler writes the same bytes again
    sigprocmask(SIG_BLOCK, &held, &before);
    if (out_used > 0 && !out_failed && !write_whole(out_fd, out_buffer, size_t(out_used))) {
        out_failed = true;
        out_errno = errno;
    }
    out_used = 0;
    rename_into_place();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    written_at = coarse_ns();
}

static void append(const char* text, size_t length) {
    if (size_t(out_used) + length > out_capacity) write_buffer();
    std::memcpy(out_buffer + out_used, text, length);
    out_used = sig_atomic_t(out_used + length);  // the line counts only once it is whole
}

// Whole lines only: a run of answers still counting stays for its own line.
static void write_out_when_due() {
    if (header_written && coarse_ns() - written_at >= write_out_ns) write_buffer();
}

static void append_text(const char* text) { append(text, std::strlen(text)); }

// Decimal digits without the C library, for the signal handler too.
static int put_number(char* at, long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = 0; i < n; ++i) at[i] = digits[n - 1 - i];
    return n;
}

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
    run_count = 0;
    append(line, size_t(n));
}

static void count_run(char kind) {
    if (run_kind != kind || run_count >= longest_written_run) end_run();
    run_kind = kind;
    run_count = run_count + 1;
    write_out_when_due();
}

static void append_line(const char* line, int length) {
    end_run();
    append(line, size_t(length));
    write_out_when_due();
}

static void at_exit() { finish_journal(""); }

static bool refuse(char* why, const char* path, const char* reason, const char* detail = "") {
    std::snprintf(why, journal_reason_capacity, "%.300s: %.150s%.50s", path, reason, detail);
    return false;
}

static const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return " (a folder)";
    if (S_ISFIFO(mode)) return " (a FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return " (a device)";
    return "";
}

// Whether the first bytes of fd are a recording's first line, of any format,
// or there are none: only such a file may be replaced.
static bool holds_a_recording(int fd) {
    char first[64];
    ssize_t got;
    do got = read(fd, first, sizeof first - 1);
    while (got < 0 && errno == EINTR);
    if (got == 0) return true;
    if (got < 0) return false;
    first[got] = 0;
    size_t magic = std::strlen(journal_magic);
    if (std::strncmp(first, journal_magic, magic) != 0 || first[magic] != ' ') return false;
    const char* digit = first + magic + 1;
    if (*digit < '0' || *digit > '9') return false;
    while (*digit >= '0' && *digit <= '9') ++digit;
    return *digit == '\n';
}

static int cannot_write(char* why, const char* path, int code) {
    refuse(why, path, "cannot write the recording: ", std::strerror(code));
    return -1;
}

// The file to record into, checked: a new one is created at once; an existing
// recording gets a temporary file beside it that replaces it at the first write-out.
static int open_target(const char* path, const char* keep, char* why) {
    rename_pending = 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);  // a FIFO or device never blocks
    if (fd < 0) {
        if (errno != ENOENT) return cannot_write(why, path, errno);
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        return fd < 0 ? cannot_write(why, path, errno) : fd;
    }
    struct stat old, kept;
    if (fstat(fd, &old) != 0) {
        int code = errno;
        close(fd);
        return cannot_write(why, path, code);
    }
    const char *reason = nullptr, *detail = "";
    if (!S_ISREG(old.st_mode)) {
        reason = "cannot write the recording: not a regular file";
        detail = kind_of(old.st_mode);
    } else if (keep && stat(keep, &kept) == 0 && kept.st_dev == old.st_dev && kept.st_ino == old.st_ino) {
        reason = "is the settings file this run uses; a recording needs a file of its own";
    } else if (!holds_a_recording(fd)) {
        reason = "is not a recording; --record replaces nothing else";
    }
    close(fd);
    if (reason) return refuse(why, path, reason, detail), -1;
    if (!realpath(path, target_path)) return cannot_write(why, path, errno);
    if (std::snprintf(temp_path, sizeof temp_path, "%s.XXXXXX", target_path) >= int(sizeof temp_path))
        return cannot_write(why, path, ENAMETOOLONG);
    fd = mkostemp(temp_path, O_CLOEXEC);
    if (fd < 0) return cannot_write(why, path, errno);
    fchmod(fd, old.st_mode & 0777);  // as the recording it replaces
    rename_pending = 1;
    return fd;
}

// Words of printable ASCII apart by single spaces: one line, read back as written.
static bool plain_words(const char* text) {
    if (std::strlen(text) >= size_t(journal_options_capacity)) return false;
    for (const char* c = text; *c; ++c)
        if (*c < ' ' || *c > '~' || (*c == ' ' && (c == text || c[1] == ' ' || c[1] == 0))) return false;
    return true;
}

bool open_recording(const char* path, const char* program, const char* version, const char* keep, char* why,
                    const char* options) {
    why[0] = 0;
    if (out_fd >= 0 || journal_state != journal_off) return refuse(why, path, "a recording is already open");
    if (!plain_words(options)) return refuse(why, path, "the program's options cannot be kept in a recording");
    int fd = open_target(path, keep, why);
    if (fd < 0) return false;
    out_fd = fd;
    out_failed = false;
    out_used = 0;
    run_count = 0;
    last_code_count = 0;
    header_written = false;
    std::snprintf(out_path, sizeof out_path, "%s", path);
    char line[256 + journal_options_capacity];
    written_format = options[0] ? journal_decisions_format : journal_format;
    int n = std::snprintf(line, sizeof line, "%s %d\nprogram %s %s\n", journal_magic, written_format, program, version);
    if (options[0]) n += std::snprintf(line + n, sizeof line - size_t(n), "options %s\n", options);
    append(line, size_t(n));
    if (!exit_hook_set) std::atexit(at_exit);
    exit_hook_set = true;
    return true;
}

bool recording_apart_from(const char* keep, char* why) {
    struct stat ours, kept;
    if (out_fd < 0 || header_written || stat(keep, &kept) != 0) return true;
    bool replacing = rename_pending;
    if (replacing ? stat(target_path, &ours) != 0 : fstat(out_fd, &ours) != 0) return true;
    if (ours.st_dev != kept.st_dev || ours.st_ino != kept.st_ino) return true;
    refuse(why, out_path, "is the settings file this run uses; a recording needs a file of its own");
    close(out_fd);
    out_fd = -1;
    unlink(replacing ? temp_path : out_path);  // what open_recording made, and nothing else
    rename_pending = 0;
    out_used = 0;
    return false;
}

void record_settings(const char* bytes, size_t size) {
    if (out_fd < 0 || header_written) return;
    char line[2 * settings_hex_per_line + 8];
    if (!bytes) {
        append_text("settings none\n");
    } else {
        if (size > journal_settings_capacity) size = journal_settings_capacity;
        int n = std::snprintf(line, sizeof line, "settings %zu\n", size);
        append(line, size_t(n));
        static const char hex[] = "0123456789abcdef";
        for (size_t at = 0; at < size; at += settings_hex_per_line) {
            n = 0;
            line[n++] = 'x';
            line[n++] = ' ';
            for (size_t i = at; i < size && i < at + settings_hex_per_line; ++i) {
                line[n++] = hex[uint8_t(bytes[i]) >> 4];
                line[n++] = hex[uint8_t(bytes[i]) & 15];
            }
            line[n++] = '\n';
            append(line, size_t(n));
        }
    }
    header_written = true;
    journal_state = journal_recording;
    write_buffer();
}

void flush_journal() {
    if (!recording()) return;
    end_run();
    write_buffer();
}

void finish_journal(const char* how) {
    if (out_fd < 0) return;
    if (!header_written) record_settings(nullptr, 0);  // the run ended before it read them
    end_run();
    char line[96];
    int n = std::snprintf(line, sizeof line, how && how[0] ? "end %s\n" : "end\n", how);
    append(line, size_t(n));
    write_buffer();
    if (close(out_fd) != 0 && !out_failed) {
        out_failed = true;
        out_errno = errno;
    }
    out_fd = -1;
    journal_state = journal_off;
    if (out_failed)
        std::fprintf(stderr, "%s: the recording is incomplete: %s\n", out_path, std::strerror(out_errno));
}

void journal_signal_end(int sig) {
    if (out_fd < 0) return;
    int fd = out_fd;
    out_fd = -1;  // the process ends; nothing writes after this
    write_whole(fd, out_buffer, size_t(out_used));
    char line[64];
    int n = 0;
    if (!header_written) {
        std::memcpy(line, "settings none\n", 14);
        n = 14;
    }
    if (run_count > 0) n += run_line(line + n);
    std::memcpy(line + n, "end signal ", 11);
    n += 11;
    n += put_number(line + n, sig);
    line[n++] = '\n';
    write_whole(fd, line, size_t(n));
    rename_into_place();
}

void note_key_test(bool answer) {
    if (!recording()) return;
    if (!answer) return count_run('n');
    append_line("y\n", 2);
}

void note_key(int code) {
    if (!recording()) return;
    char line[16];
    int n = 0;
    line[n++] = 'k';
    line[n++] = ' ';
    n += put_number(line + n, code & 255);
    line[n++] = '\n';
    append_line(line, n);
}

static void note_float(char kind, long double value) {
    char line[48];
    line[0] = kind;
    line[1] = ' ';
    int n = 2 + write_hex_float(line + 2, value);
    line[n++] = '\n';
    append_line(line, n);
}

void note_clock(long double seconds) {
    if (recording()) note_float('c', seconds);
}

void note_random(double value) {
    if (!recording()) return;
    char line[48];
    double scaled = value * 4294967296.0;  // exact: a power of two
    if (value >= 0 && value < 1 && scaled == std::floor(scaled))
        return append_line(line, std::snprintf(line, sizeof line, "u %08lx\n", static_cast<unsigned long>(scaled)));
    line[0] = 'r';
    line[1] = ' ';
    int n = 2 + write_hex_double(line + 2, value);
    line[n++] = '\n';
    append_line(line, n);
}

void note_waiting(const int* codes, int count) {
    if (!recording()) return;
    if (count <= 0) return count_run('e');
    if (count > journal_most_codes) count = journal_most_codes;
    if (count == last_code_count && std::memcmp(codes, last_codes, sizeof *codes * size_t(count)) == 0)
        return count_run('a');
    char* line = keys_line;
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

bool journal_keeps_decisions() {
    if (recording()) return written_format >= journal_decisions_format;
    return replaying() && replay_format() >= journal_decisions_format;
}

JournalState hold_journal() {
    JournalState held = journal_state;
    journal_state = journal_off;
    return held;
}

void release_journal(JournalState held) { journal_state = held; }

void note_decision(const KeptDecision& made) {
    if (!recording() || written_format < journal_decisions_format) return;
    char line[64];
    int n = 0;
    line[n++] = made.choice == decision_given_up ? 'g' : 's';
    line[n++] = ' ';
    n += put_number(line + n, long(made.nodes));
    line[n++] = ' ';
    n += put_number(line + n, made.depth);
    if (made.choice != decision_given_up) {
        line[n++] = ' ';
        n += put_number(line + n, made.choice);
    }
    line[n++] = ' ';
    n += put_number(line + n, long(made.micros));
    line[n++] = '\n';
    append_line(line, n);
}

void note_pace(long double seconds) {
    if (recording()) note_float('p', seconds);
}

// Both backends switch the page here: a switch from a match to the menu ends
// the match, and what it recorded is written out.
void set_mode(ScreenMode mode) {
    if (recording() && current_mode() == mode_match && mode == mode_menu) flush_journal();
    switch_page(mode);
}
