// Recordings: the format's lines and numbers, and the reader, which takes the
// file a buffer at a time as the replay goes, checks its first lines at once
// and gives the values one line at a time, up to the end check.
#include "journal/journal.h"
#include "journal/journal_state.h"
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// One line of the format, at most:
//   y              a key test answered yes
//   n COUNT        COUNT key tests in a row answered no
//   k CODE         a key read (0..255)
//   c HEXFLOAT     a clock reading (as %La in the C locale), never falling back
//   r HEXFLOAT     a random number (as %a) in [0, 1)
//   u HEX          a random number that is HEX / 2^32 (8 digits): what the generator gives
//   w CODE...      a look at the waiting keys that saw these (at most journal_most_codes)
//   e COUNT        COUNT looks in a row that saw none
//   a COUNT        COUNT looks in a row that saw what the last "w" line says
//   p HEXFLOAT     when the player typed (display only: the replay's pace)
//   z COLS ROWS    the terminal's size, written by older versions: read and passed over
//   s NODES DEPTH CHOICE MICROS  a search's decision (format 3): it stopped at
//                  node NODES (one past its last when it ended by itself), had
//                  finished DEPTH frames, chose direction CHOICE (0..3) and took
//                  MICROS microseconds (for what --info says only)
//   g NODES DEPTH MICROS  a search given up at node NODES (format 3)
//   end [HOW]      the run ended: nothing, "fatal CODE", "signal N" or another word
// after "zoltrane-recording FORMAT", "program NAME VERSION", "settings SIZE" (or
// "settings none": the run ended before it read them) and "x HEX" lines of it.
constexpr long journal_longest_run = 1000000000;
constexpr int settings_hex_per_line = 32;

// ---- Numbers ----------------------------------------------------------------

static const char hex_digits[] = "0123456789abcdef";

static int put_hex(char* out, uint64_t value, int digits) {
    for (int i = 0; i < digits; ++i) out[i] = hex_digits[(value >> (4 * (digits - 1 - i))) & 15];
    return digits;
}

static int put_exponent(char* out, int exponent) {
    int n = 0;
    out[n++] = 'p';
    out[n++] = exponent < 0 ? '-' : '+';
    char digits[12];
    int count = 0;
    unsigned magnitude = exponent < 0 ? 0u - unsigned(exponent) : unsigned(exponent);
    do digits[count++] = char('0' + magnitude % 10);
    while ((magnitude /= 10) > 0);
    while (count > 0) out[n++] = digits[--count];
    out[n] = 0;
    return n;
}

// "0x" LEAD ["." the rest without trailing zeros] "p" exponent.
static int put_hex_parts(char* out, unsigned lead, uint64_t rest, int rest_digits, int exponent) {
    int n = 0;
    out[n++] = '0';
    out[n++] = 'x';
    out[n++] = hex_digits[lead];
    while (rest_digits > 0 && (rest & 15) == 0) {
        rest >>= 4;
        --rest_digits;
    }
    if (rest_digits > 0) {
        out[n++] = '.';
        n += put_hex(out + n, rest, rest_digits);
    }
    return n + put_exponent(out + n, exponent);
}

static int put_special(char* out, long double value) {
    const char* text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    std::strcpy(out, text);
    return int(std::strlen(text));
}

static_assert(sizeof(long double) >= 8 && __LDBL_MANT_DIG__ <= 64, "a clock reading's bits fit 64");

// The sign, taken off value, and the whole text of a zero: true when that was all.
template <typename Real>
static bool put_sign_or_zero(char* out, Real& value, int& n) {
    n = 0;
    if (std::signbit(value)) {
        out[n++] = '-';
        value = -value;
    }
    if (value != 0) return false;
    std::strcpy(out + n, "0x0p+0");
    n += 6;
    return true;
}

// The leading hex digit holds the top four bits of the 64-bit significand.
int write_hex_float(char* out, long double value) {
    if (!std::isfinite(value)) return put_special(out, value);
    int n;
    if (put_sign_or_zero(out, value, n)) return n;
    int exponent = 0;
    uint64_t bits = uint64_t(std::ldexp(std::frexp(value, &exponent), 64));
    return n + put_hex_parts(out + n, unsigned(bits >> 60), bits & ((uint64_t(1) << 60) - 1), 15, exponent - 4);
}

// A leading 1 (0 below the normal range), then 52 bits.
int write_hex_double(char* out, double value) {
    if (!std::isfinite(value)) return put_special(out, value);
    int n;
    if (put_sign_or_zero(out, value, n)) return n;
    if (value < 0x1p-1022) return n + put_hex_parts(out + n, 0, uint64_t(std::ldexp(value, 1074)), 13, -1022);
    int exponent = 0;
    uint64_t bits = uint64_t(std::ldexp(std::frexp(value, &exponent), 53));
    return n + put_hex_parts(out + n, 1, bits & ((uint64_t(1) << 52) - 1), 13, exponent - 1);
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// At most 64 significant bits, so that the value is exact.
bool read_hex_float(const char* text, long double& value) {
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    const char* at = text + 2;
    uint64_t bits = 0;
    int digits = 0, fraction_digits = 0;
    bool point = false;
    for (;; ++at) {
        if (*at == '.' && !point) {
            point = true;
            continue;
        }
        int digit = hex_value(*at);
        if (digit < 0) break;
        if (bits >> 60) return false;  // more than the format ever writes
        bits = bits * 16 + unsigned(digit);
        ++digits;
        if (point) ++fraction_digits;
    }
    if (digits == 0 || (*at != 'p' && *at != 'P')) return false;
    ++at;
    bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    long exponent = 0;
    int exponent_digits = 0;
    for (; *at >= '0' && *at <= '9'; ++at, ++exponent_digits)
        if (exponent_digits < 6) exponent = exponent * 10 + (*at - '0');
    if (exponent_digits == 0 || exponent_digits > 6 || *at != 0) return false;
    value = std::ldexp(static_cast<long double>(bits), int((negative ? -exponent : exponent) - 4 * fraction_digits));
    return std::isfinite(value);
}

// ---- Reading lines ----------------------------------------------------------


static void fill() {
    if (in_start > 0) {
        std::memmove(in_buffer, in_buffer + in_start, in_end - in_start);
        in_end -= in_start;
        in_start = 0;
    }
    size_t room = in_capacity - in_end;
    if (in_ended || room == 0) return;
    if (in_fd < 0) {
        size_t take = in_memory_left < room ? in_memory_left : room;
        if (take) std::memcpy(in_buffer + in_end, in_memory, take);
        in_memory += take;
        in_memory_left -= take;
        in_end += take;
        in_ended = in_memory_left == 0;
        return;
    }
    ssize_t got;
    do got = read(in_fd, in_buffer + in_end, room);
    while (got < 0 && errno == EINTR);
    if (got < 0) std::snprintf(in_error, sizeof in_error, "the recording cannot be read on: %s", std::strerror(errno));
    if (got <= 0) in_ended = true;
    else in_end += size_t(got);
}


// The next line, without its newline, into line_text. Null at the end of the
// file; a last line without its newline is cut short, hence damage.
static const char* next_line(const char*& damage) {
    damage = nullptr;
    const char* found;
    for (;;) {
        found = static_cast<const char*>(std::memchr(in_buffer + in_start, '\n', in_end - in_start));
        if (found || in_end - in_start > size_t(journal_line_capacity)) break;
        if (in_ended) {
            if (in_error[0] && in_start == in_end) {
                ++in_line;
                damage = in_error;
                return nullptr;
            }
            if (in_start == in_end) return nullptr;
            ++in_line;
            damage = in_error[0] ? in_error : "the line is cut short";
            return nullptr;
        }
        fill();
    }
    ++in_line;
    size_t length = found ? size_t(found - (in_buffer + in_start)) : in_end - in_start;
    if (length > size_t(journal_line_capacity)) {
        damage = "the line is too long";
        in_start = in_end = 0;
        in_ended = true;  // nothing after it is read
        return nullptr;
    }
    std::memcpy(line_text, in_buffer + in_start, length);
    line_text[length] = 0;
    in_start += length + 1;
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
    if (text == start || (*text >= '0' && *text <= '9')) return false;
    return value >= low && value <= high;
}

static bool read_whole_count(const char* text, int digits, long low, long high, long& value) {
    return read_count(text, digits, low, high, value) && *text == 0;
}

// ---- Records ----------------------------------------------------------------


static const char* what_kind(char kind) {
    switch (kind) {
    case 'y': case 'n': return "a key test";
    case 'k': return "a key";
    case 'c': return "a clock reading";
    case 'r': return "a random number";
    case 'w': case 'e': case 'a': return "a look at the waiting keys";
    case 's': case 'g': return "a search's decision";
    default: return "something else";
    }
}

// Parses one value line into r; null, or what is wrong with it.
static const char* parse_record(const char* text, Record& r) {
    char kind = text[0];
    if (kind == 0) return "the line is empty";
    if (std::strncmp(text, "end", 3) == 0 && (text[3] == 0 || text[3] == ' ')) {
        r.kind = 'E';
        std::snprintf(r.how, sizeof r.how, "%s", text[3] ? text + 4 : "");
        return nullptr;
    }
    if (text[1] != 0 && text[1] != ' ') return "the line is not a recorded value";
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
        for (; digits < 8 && hex_value(arg[digits]) >= 0 && !(arg[digits] >= 'A' && arg[digits] <= 'F'); ++digits)
            bits = bits * 16 + unsigned(hex_value(arg[digits]));
        if (digits != 8 || arg[8] != 0) return "the random number is damaged";
        r.kind = 'r';
        r.value = double(bits) / 4294967296.0;
        return nullptr;
    }
    case 'w':
        r.code_count = 0;
        for (const char* at = arg;;) {
            if (r.code_count == journal_most_codes || !read_count(at, 3, 0, 255, number))
                return "the waiting keys are damaged";
            r.codes[r.code_count++] = int(number);
            if (*at == 0) return nullptr;
            if (*at++ != ' ') return "the waiting keys are damaged";
        }
    case 's': case 'g': {
        long depth = 0, choice = decision_given_up, micros = 0;
        if (!read_count(arg, 15, 1, 999999999999999, number) || *arg++ != ' ' ||
            !read_count(arg, 3, 0, 255, depth) ||
            (kind == 's' && (*arg++ != ' ' || !read_count(arg, 1, 0, 3, choice))) || *arg++ != ' ' ||
            !read_whole_count(arg, 10, 0, 4000000000, micros))
            return "the search's decision is damaged";
        r.kind = 's';
        r.decision = KeptDecision{uint64_t(number), int(depth), int(choice), uint32_t(micros)};
        return nullptr;
    }
    case 'z': {
        long rows = 0;
        if (!read_count(arg, 4, 1, 9999, number) || *arg == 0 || *arg++ != ' ' ||
            !read_whole_count(arg, 4, 1, 9999, rows))
            return "the terminal size is damaged";
        return nullptr;
    }
    default:
        return "the line is not a recorded value";
    }
}


// The line that says where and why; a run that went another way under another
// version of the program says which.
static void say_stop(char* message, int line, const char* reason, bool clean) {
    int n = std::snprintf(message, journal_reason_capacity, "replay stopped at line %d of %.300s: %.180s", line,
                          in_name, reason);
    if (!clean && std::strcmp(made_by, this_program) != 0 && n < journal_reason_capacity)
        std::snprintf(message + n, size_t(journal_reason_capacity - n), " (recorded by %s, this is %s)", made_by,
                      this_program);
}

[[noreturn]] static void stop_at(int line, const char* reason, bool clean) {
    say_stop(stop_message, line, reason, clean);
    journal_state = journal_off;  // said once: the end of the program adds nothing
    replay_stop(stop_message, clean);
}

// The next record into current; null, or what stops the replay.
static const char* load_record() {
    const char* damage = nullptr;
    const char* text = next_line(damage);
    current_line = in_line;
    if (!text && damage) return damage;
    if (!text) {
        current_line = in_line + 1;
        return "the recording stops here without its end line (the run was cut off)";
    }
    if (const char* wrong = parse_record(text, current)) return wrong;
    current_ready = true;
    return nullptr;
}

// The next record that is not for the display only, taking those on the way;
// null, or what stops the replay.
static const char* next_value() {
    for (;;) {
        if (!current_ready)
            if (const char* why = load_record()) return why;
        if (current.kind == 'p') {
            current_ready = false;
            replay_pace(current.value);
        } else if (current.kind == 'z') {
            current_ready = false;
        } else {
            return nullptr;
        }
    }
}

// How the recorded run ended, in words: "normally", "with error 2", "by signal 2".
static const char* ending(const char* how, char* words, size_t capacity) {
    if (!how[0]) std::snprintf(words, capacity, "normally");
    else if (std::strncmp(how, "fatal ", 6) == 0) std::snprintf(words, capacity, "with error %s", how + 6);
    else std::snprintf(words, capacity, "by %s", how);
    return words;
}

// A recorded run that quit, or ended by a fatal error, would have done so here
// too; any other end (a signal, the terminal gone) came from outside the run.
static bool ended_from_outside(const char* how) { return how[0] && std::strncmp(how, "fatal", 5) != 0; }

// The end line is the last: anything after it (another recording appended,
// say) is damage, at the line after the end.
static const char* past_the_end() {
    const char* damage = nullptr;
    return next_line(damage) || damage ? "the recording goes on after its end line" : nullptr;
}

// The record a value is taken from; stops where none can be had.
static Record& take(const char* kinds) {
    if (const char* why = next_value()) stop_at(current_line, why, false);
    if (current.kind == 'E') {
        char reason[160], words[80];
        bool outside = ended_from_outside(current.how);
        if (const char* why = outside ? past_the_end() : nullptr) stop_at(current_line + 1, why, false);
        std::snprintf(reason, sizeof reason, "the recording ends here (the run ended %s)%s",
                      ending(current.how, words, sizeof words), outside ? "" : ", where this run goes on");
        stop_at(current_line, reason, outside);
    }
    if (!std::strchr(kinds, current.kind)) {
        char reason[160];
        std::snprintf(reason, sizeof reason, "the recording has %s where the run takes %s",
                      what_kind(current.kind), what_kind(kinds[0]));
        stop_at(current_line, reason, false);
    }
    if (--current.count <= 0) current_ready = false;
    return current;
}

bool replay_key_test() { return take("yn").kind == 'y'; }

int replay_key() { return take("k").code; }

long double replay_clock() {
    Record& r = take("c");
    if (r.value < last_clock) stop_at(current_line, "the clock falls back", false);
    last_clock = r.value;
    replay_pace(r.value);
    return r.value;
}

double replay_random() { return double(take("r").value); }


int replay_waiting(int* codes, int capacity) {
    replay_look();
    Record& r = take("wea");
    if (r.kind == 'e') return 0;
    if (r.kind == 'w') {
        std::memcpy(seen_codes, r.codes, sizeof *r.codes * size_t(r.code_count));
        seen_count = r.code_count;
    } else if (seen_count == 0) {
        stop_at(current_line, "the waiting keys repeat no look", false);
    }
    if (seen_count > capacity) stop_at(current_line, "more waiting keys than the run looks at", false);
    for (int i = 0; i < seen_count; ++i) codes[i] = seen_codes[i];
    return seen_count;
}


KeptDecision replay_decision() {
    const KeptDecision& d = take("s").decision;
    ++decisions_taken;
    if (d.micros > longest_decision) longest_decision = d.micros;
    return d;
}

void replay_decision_times(long& count, uint32_t& longest) {
    count = decisions_taken;
    longest = longest_decision;
}


void replay_decision_differs(const char* what) { stop_at(current_line, what, false); }

int replay_line() { return current_ready ? current_line : in_line + 1; }

const char* replay_name() { return in_name; }
const char* replay_made_by() { return made_by; }


void replay_closing_line(char* line) {
    char shown[200] = "", words[80];
    if (describe_replay) describe_replay(shown, sizeof shown);
    std::snprintf(line, journal_reason_capacity, "replayed %.200s%s%.150s; it ended as recorded at line %d (the run ended %.60s)",
                  in_name, shown[0] ? ": " : "", shown, current_line, ending(current.how, words, sizeof words));
}

const char* replay_verdict() { return verdict; }

int replay_ended(const char* how, char* message) {
    message[0] = 0;
    if (!replaying()) return 0;
    int code = exit_replay_differs;
    char words[80], reason[256];
    if (const char* why = next_value()) {
        say_stop(message, current_line, why, false);
    } else if (current.kind != 'E') {
        std::snprintf(reason, sizeof reason, "the run ended %s, before the recording did (it has %s next)",
                      ending(how, words, sizeof words), what_kind(current.kind));
        say_stop(message, current_line, reason, false);
    } else if (how[0] && std::strcmp(how, current.how) != 0) {
        char theirs[80];
        std::snprintf(reason, sizeof reason, "the run ended %s where the recorded one ended %s",
                      ending(how, words, sizeof words), ending(current.how, theirs, sizeof theirs));
        say_stop(message, current_line, reason, false);
    } else if (const char* after = past_the_end()) {
        say_stop(message, current_line + 1, after, false);
    } else {
        // A run that quit here as recorded: the recorded one may still have
        // failed to write its settings, or been ended by a signal, after its last value.
        replay_closing_line(message);
        code = 0;
    }
    std::snprintf(verdict, sizeof verdict, "%s", message);
    close_replay();
    return code;
}

[[noreturn]] void replay_settings_missing() {
    if (const char* why = next_value()) stop_at(current_line, why, false);
    if (current.kind != 'E') stop_at(current_line, "the recording has values but no settings text", false);
    if (const char* why = past_the_end()) stop_at(current_line + 1, why, false);
    char reason[160], words[80];
    std::snprintf(reason, sizeof reason, "the recording ends here, before the run read its settings (it ended %s)",
                  ending(current.how, words, sizeof words));
    stop_at(current_line, reason, true);
}

// ---- Opening ----------------------------------------------------------------

static bool refuse(char* why, const char* format, const char* a = "", const char* b = "", const char* c = "") {
    char reason[journal_reason_capacity];
    std::snprintf(reason, sizeof reason, format, a, b, c);
    std::snprintf(why, journal_reason_capacity, "%.300s: %.200s", in_name, reason);
    close_replay();
    return false;
}


const char* replay_options() { return recorded_options; }
int replay_options_line() { return options_line; }
int replay_format() { return read_format; }

// The first lines: format, program and version, the options in format 2, the
// settings text.
static bool read_header(const char* program, const char* version, char* why) {
    const char* damage = nullptr;
    const char* text = next_line(damage);
    char expected[64], with_options[64], with_decisions[64];
    std::snprintf(expected, sizeof expected, "%s %d", journal_magic, journal_format);
    std::snprintf(with_options, sizeof with_options, "%s %d", journal_magic, journal_options_format);
    std::snprintf(with_decisions, sizeof with_decisions, "%s %d", journal_magic, journal_decisions_format);
    recorded_options[0] = 0;
    options_line = 0;
    read_format = text && std::strcmp(text, with_decisions) == 0 ? journal_decisions_format
                  : text && std::strcmp(text, with_options) == 0 ? journal_options_format
                                                                  : journal_format;
    bool has_options = read_format != journal_format;
    if (!text || (std::strcmp(text, expected) != 0 && !has_options)) {
        size_t magic = std::strlen(journal_magic);
        long format = 0;
        if (text && std::strncmp(text, journal_magic, magic) == 0 && text[magic] == ' ' &&
            read_whole_count(text + magic + 1, 9, 0, 999999999, format)) {
            char mine[16], other[16];
            std::snprintf(mine, sizeof mine, "%d, %d", journal_format, journal_options_format);
            std::snprintf(other, sizeof other, "%d", journal_decisions_format);
            return refuse(why, "a recording in format %s; this program reads formats %s and %s", text + magic + 1,
                          mine, other);
        }
        return refuse(why, "not a Zoltrane recording");
    }
    text = next_line(damage);
    char name[64], their_version[64], rest[2];
    if (!text || std::strncmp(text, "program ", 8) != 0 ||
        std::sscanf(text + 8, "%63s %63s %1s", name, their_version, rest) != 2)
        return refuse(why, "the recording is damaged at line 2 (program and version)");
    if (std::strcmp(name, program) != 0) return refuse(why, "a recording of %s, not of %s", name, program);
    std::snprintf(made_by, sizeof made_by, "%s %s", name, their_version);
    std::snprintf(this_program, sizeof this_program, "%s %s", program, version);
    if (has_options) {
        text = next_line(damage);
        if (!text || std::strncmp(text, "options ", 8) != 0 || !text[8] ||
            std::strlen(text + 8) >= sizeof recorded_options)
            return refuse(why, "the recording is damaged at line 3 (the program's options)");
        std::snprintf(recorded_options, sizeof recorded_options, "%s", text + 8);
        options_line = in_line;
    }
    int settings_line = has_options ? 4 : 3;
    text = next_line(damage);
    long size = 0;
    settings_present = !(text && std::strcmp(text, "settings none") == 0);
    if (settings_present && (!text || std::strncmp(text, "settings ", 9) != 0 ||
                             !read_whole_count(text + 9, 8, 0, long(journal_settings_capacity), size)))
        return refuse(why, settings_line == 3 ? "the recording is damaged at line 3 (the settings text)"
                                              : "the recording is damaged at line 4 (the settings text)");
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
        if (digits == 0 || digits % 2 || digits > 2 * settings_hex_per_line || settings_size + digits / 2 > size_t(size))
            return refuse(why, "the recording is damaged at line %s (the settings text)", at);
        for (size_t i = 0; i < digits; i += 2) {
            int high = hex_value(hex[i]), low = hex_value(hex[i + 1]);
            if (high < 0 || low < 0) return refuse(why, "the recording is damaged at line %s (the settings text)", at);
            settings_copy[settings_size++] = char(high * 16 + low);
        }
    }
    return true;
}

static void start_reading() {
    in_start = in_end = 0;
    in_ended = false;
    in_error[0] = 0;
    in_line = 0;
    current_ready = false;
    last_clock = 0;
    seen_count = 0;
    decisions_taken = 0;
    longest_decision = 0;
}

static bool open_source(const char* program, const char* version, char* why) {
    start_reading();
    if (!read_header(program, version, why)) return false;
    journal_state = journal_replaying;
    return true;
}

bool open_replay_text(const char* bytes, size_t size, const char* program, const char* version, char* why) {
    if (journal_state != journal_off) {
        std::snprintf(why, journal_reason_capacity, "a recording is already open");
        return false;
    }
    if (in_name[0] == 0) std::snprintf(in_name, sizeof in_name, "the recording");
    in_fd = -1;
    in_memory = bytes;
    in_memory_left = size;
    return open_source(program, version, why);
}

// Only a regular file: a FIFO or a device could block or never end.
bool open_replay(const char* path, const char* program, const char* version, char* why) {
    if (journal_state != journal_off) {
        std::snprintf(why, journal_reason_capacity, "a recording is already open");
        return false;
    }
    std::snprintf(in_name, sizeof in_name, "%s", path);
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    const char* kind = nullptr;
    int code = fd < 0 ? errno : 0;
    if (fd >= 0 && fstat(fd, &info) != 0) code = errno;
    else if (fd >= 0 && !S_ISREG(info.st_mode))
        kind = S_ISDIR(info.st_mode) ? "not a regular file (a folder)"
               : S_ISFIFO(info.st_mode) ? "not a regular file (a FIFO)"
               : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "not a regular file (a device)"
                                                                : "not a regular file";
    if (code || kind) {
        if (fd >= 0) close(fd);
        std::snprintf(why, journal_reason_capacity, "%.300s: cannot read the recording: %.150s", path,
                      kind ? kind : std::strerror(code));
        in_name[0] = 0;
        return false;
    }
    in_fd = fd;
    return open_source(program, version, why);
}

void close_replay() {
    if (in_fd >= 0) close(in_fd);
    in_fd = -1;
    in_memory = nullptr;
    in_memory_left = 0;
    std::free(settings_copy);
    settings_copy = nullptr;
    settings_size = 0;
    start_reading();
    in_ended = true;
    in_name[0] = 0;
    if (journal_state == journal_replaying) journal_state = journal_off;
}

const char* replay_settings_text(size_t& size, bool& present) {
    size = settings_size;
    present = settings_present;
    return settings_copy;
}
