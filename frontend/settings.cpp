// The settings file: the number rule, the line table with its 16-bit shifts, and
// a write that replaces the old file only once the new one is complete.
#include "frontend/settings.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define HERE CODE_LOCATION("frontend/settings.cpp")

constexpr int max_settings_lines = 15;
constexpr int error_out_of_memory = 203;
constexpr int line_capacity = 13;  // "-2147483648" CR LF
constexpr int settings_text_capacity = max_settings_lines * line_capacity + 1;
constexpr size_t first_read_capacity = 4096;
constexpr unsigned char char_cr = 13, char_lf = 10, char_end_of_file = 26, char_blank = 32;

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_integer(const char* text, int length, int32_t& value) {
    if (length <= 0) return false;
    uint64_t number = 0;
    if (text[0] == '$') {
        if (length == 1) return false;
        for (int i = 1; i < length; ++i) {
            int digit = hex_digit(text[i]);
            if (digit < 0) return false;
            number = number * 16 + digit;
            if (number > UINT32_MAX) return false;
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(number));
        return true;
    }
    bool negative = text[0] == '-';
    int i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == length) return false;
    uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
        if (number > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -int64_t(number) : int64_t(number));
    return true;
}

static int16_t low_16(int32_t number) {
    return static_cast<int16_t>(static_cast<uint16_t>(number));
}

static uint16_t shifted_16(int32_t number, int shift) {
    return static_cast<uint16_t>(static_cast<uint32_t>(number) << shift);
}

int parse_settings(const char* bytes, size_t size, int line_count, Settings& out) {
    if (line_count > max_settings_lines) line_count = max_settings_lines;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
    int32_t numbers[max_settings_lines] = {};
    size_t at = 0;
    for (int line = 0; line < line_count; ++line) {
        while (at < size && text[at] <= char_blank && text[at] != char_end_of_file) ++at;
        if (at == size || text[at] == char_end_of_file) break;  // this and every later value stay 0
        size_t start = at;
        while (at < size && text[at] > char_blank) ++at;
        if (at - start > size_t(INT_MAX)) return error_invalid_numeric;
        if (!parse_integer(bytes + start, int(at - start), numbers[line])) return error_invalid_numeric;
        // The rest of the line goes: up to a CR and an LF right after it, or up to a
        // lone LF, so files with Unix line ends keep every value. 26 is left in place.
        while (at < size && text[at] != char_end_of_file) {
            unsigned char c = text[at++];
            if (c == char_lf) break;
            if (c == char_cr) {
                if (at < size && text[at] == char_lf) ++at;
                break;
            }
        }
    }
    Settings s = {};
    s.background_color = shifted_16(numbers[0], 12);
    s.worm1_color = shifted_16(numbers[1], 8);
    s.worm2_color = shifted_16(numbers[2], 8);
    s.ball_color = shifted_16(numbers[3], 8);
    s.hard_sign_color = shifted_16(numbers[4], 8);
    s.wall_color = shifted_16(numbers[5], 8);
    s.speed = low_16(numbers[6]);
    s.hard_sign_amount = low_16(numbers[7]);
    s.active_ball = numbers[8] != 0;
    s.wall_length = low_16(numbers[9]);
    s.balls_amount = low_16(numbers[10]);
    s.nevtupik = numbers[11] != 0;
    s.time_limit = low_16(numbers[12]);
    s.frag_limit = numbers[13];
    s.tree_depth = low_16(numbers[14]);
    out = s;
    return 0;
}

void clamp_settings(Settings& s) {
    if (s.balls_amount < 0) s.balls_amount = 0;
    if (s.balls_amount > ball_capacity) s.balls_amount = ball_capacity;
    if (s.wall_length > max_wall_length) s.wall_length = max_wall_length;
    if (s.tree_depth < 0) s.tree_depth = 0;
    if (s.tree_depth > max_tree_depth) s.tree_depth = max_tree_depth;
}

// Everything must be released before fatal_error: under the tests it throws.
[[noreturn]] static void fail_reading(int fd, char* bytes, int code, const char* where) {
    std::free(bytes);
    if (fd >= 0) close(fd);
    fatal_error(code, where);
}

void read_settings(const char* path, int line_count) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fatal_error(errno == ENOENT ? error_file_not_found : errno, HERE);
    size_t capacity = first_read_capacity, size = 0;
    char* bytes = static_cast<char*>(std::malloc(capacity));
    if (!bytes) fail_reading(fd, bytes, error_out_of_memory, HERE);
    for (;;) {
        if (size == capacity) {
            char* larger = static_cast<char*>(std::realloc(bytes, capacity * 2));
            if (!larger) fail_reading(fd, bytes, error_out_of_memory, HERE);
            bytes = larger;
            capacity *= 2;
        }
        ssize_t got = read(fd, bytes + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_reading(fd, bytes, errno, HERE);
        if (got == 0) break;
        size += size_t(got);
    }
    if (close(fd) != 0) fail_reading(-1, bytes, errno, HERE);
    Settings loaded;
    int code = parse_settings(bytes, size, line_count, loaded);
    std::free(bytes);
    if (code != 0) fatal_error(code, HERE);
    clamp_settings(loaded);
    settings = loaded;
}

// The file in its normal form: one number a line, CR LF.
static int format_settings(const Settings& s, int line_count, char* text) {
    if (line_count > max_settings_lines) line_count = max_settings_lines;
    const int32_t numbers[max_settings_lines] = {
        s.background_color >> 12, s.worm1_color >> 8, s.worm2_color >> 8, s.ball_color >> 8,
        s.hard_sign_color >> 8, s.wall_color >> 8, s.speed, s.hard_sign_amount,
        s.active_ball ? 1 : 0, s.wall_length, s.balls_amount, s.nevtupik ? 1 : 0,
        s.time_limit, s.frag_limit, s.tree_depth,
    };
    int length = 0;
    for (int line = 0; line < line_count; ++line)
        length += std::snprintf(text + length, line_capacity + 1, "%d\r\n", int(numbers[line]));
    return length;
}

// Nothing of a failed write may stay behind: the temporary file goes, the old one stays.
[[noreturn]] static void fail_writing(int fd, const char* temp, const char* where) {
    int code = errno;
    if (fd >= 0) close(fd);
    unlink(temp);
    fatal_error(code, where);
}

// The mode for the new file: the old file's, else 0644 less the umask. The old
// file is opened for writing, as overwriting it would, so that a read-only
// settings file is still refused rather than replaced.
static mode_t settings_mode(const char* path) {
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) fatal_error(errno, HERE);
        mode_t mask = umask(0);
        umask(mask);
        return 0644 & ~mask;
    }
    struct stat old;
    int got = fstat(fd, &old), code = errno;
    close(fd);
    if (got != 0) fatal_error(code, HERE);
    return old.st_mode & 07777;
}

void write_settings(const char* path, int line_count) {
    char text[settings_text_capacity];
    int length = format_settings(settings, line_count, text);
    mode_t mode = settings_mode(path);
    char temp[PATH_MAX];
    if (std::snprintf(temp, sizeof temp, "%s.XXXXXX", path) >= int(sizeof temp))
        fatal_error(ENAMETOOLONG, HERE);
    int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0) fatal_error(errno, HERE);
    if (fchmod(fd, mode) != 0) fail_writing(fd, temp, HERE);
    for (int done = 0; done < length;) {
        ssize_t put = write(fd, text + done, size_t(length - done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail_writing(fd, temp, HERE);
        done += int(put);
    }
    if (fsync(fd) != 0) fail_writing(fd, temp, HERE);
    if (close(fd) != 0) fail_writing(-1, temp, HERE);
    if (rename(temp, path) != 0) fail_writing(-1, temp, HERE);
}
