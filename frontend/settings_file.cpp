// The settings file on disk: read whole at start-up, and written back so that the
// old file is replaced only once the new one is complete.
#include "frontend/settings.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define HERE CODE_LOCATION("frontend/settings_file.cpp")

constexpr int error_out_of_memory = 203;
constexpr size_t first_read_capacity = 4096;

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
