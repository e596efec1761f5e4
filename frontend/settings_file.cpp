// The settings file on disk: where it is looked for, a bounded read of a regular
// file, and a write that replaces the old file only once the new one is whole.
#include "frontend/settings.h"
#include "console/system.h"
#include "journal/journal.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#define HERE CODE_LOCATION("frontend/settings_file.cpp")

constexpr int max_link_hops = 40;  // as the kernel allows when it follows links itself


// A path as the player knows it: under the home folder it starts with "~".
static const char* shown_path(const char* path, char* out, size_t capacity) {
    const char* home = std::getenv("HOME");
    size_t length = home ? std::strlen(home) : 0;
    if (length > 1 && home[0] == '/' && std::strncmp(path, home, length) == 0 &&
        (path[length] == '/' || path[length] == 0))
        std::snprintf(out, capacity, "~%s", path + length);
    else
        std::snprintf(out, capacity, "%s", path);
    return out;
}

// The line in words said after the report: "solo: cannot read settings: gamma.zt1: ...".
[[noreturn]] static void fail_with(int code, const char* where, const char* doing, const char* path,
                                   const char* reason, const char* note = nullptr) {
    char shown[settings_path_capacity], detail[4 * settings_path_capacity];
    std::snprintf(detail, sizeof detail, "%s: cannot %s: %s: %s%s%s", settings_program, doing,
                  shown_path(path, shown, sizeof shown), reason, note ? " " : "", note ? note : "");
    set_fatal_detail(detail);
    fatal_error(code, where);
}

[[noreturn]] static void fail_errno(int code, const char* where, const char* doing, const char* path,
                                    const char* note = nullptr) {
    fail_with(code == ENOENT ? error_file_not_found : code, where, doing, path, std::strerror(code), note);
}

// Anything but a regular file is refused before it is read: a FIFO or a device
// could block or never end.
[[noreturn]] static void fail_not_regular(mode_t mode, const char* where, const char* doing, const char* path) {
    if (S_ISDIR(mode)) fail_errno(EISDIR, where, doing, path);
    fail_with(error_not_regular, where, doing, path,
              S_ISFIFO(mode) ? "a FIFO, not a regular file"
              : S_ISCHR(mode) || S_ISBLK(mode) ? "a device, not a regular file"
                                               : "not a regular file");
}

// Reads at most settings_read_capacity bytes into file_bytes, plus one more that
// tells whether the file goes on. Returns the bytes read, up to capacity + 1.
static size_t read_prefix(const char* path, const char* doing) {
    struct stat before;
    if (stat(path, &before) != 0) fail_errno(errno, HERE, doing, path);
    if (!S_ISREG(before.st_mode)) fail_not_regular(before.st_mode, HERE, doing, path);
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail_errno(errno, HERE, doing, path);
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
        int code = errno;
        close(fd);
        fail_errno(code, HERE, doing, path);
    }
    if (!S_ISREG(opened.st_mode)) {  // replaced since the stat
        close(fd);
        fail_not_regular(opened.st_mode, HERE, doing, path);
    }
    size_t size = 0;
    while (size < settings_read_capacity + 1) {
        ssize_t got = read(fd, file_bytes + size, settings_read_capacity + 1 - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int code = errno;
            close(fd);
            fail_errno(code, HERE, doing, path);
        }
        if (got == 0) break;
        size += size_t(got);
    }
    if (close(fd) != 0) fail_errno(errno, HERE, doing, path);
    return size;
}

static int parse_with_tail(size_t size, const char* tail, int line_count, Settings& out, char* text) {
    size_t tail_length = std::strlen(tail);
    std::memcpy(file_bytes + size, tail, tail_length);
    int code = parse_settings(file_bytes, size + tail_length, line_count, out);
    text[0] = 0;
    if (code == 0) format_settings(out, max_settings_lines, text);
    return code;
}

// A file longer than the prefix is read from the prefix alone when nothing after
// it could change what the lines give. Three tails stand for every way on: the
// end-of-file character (the lines end here), a digit (a number goes on, or one
// more starts) and CR then a digit (a line ends and one more value follows).
// Lines still being read at the cap give different results for two of them.
static int parse_prefix(size_t size, int line_count, Settings& out, bool& decided) {
    char first[settings_text_capacity], other[settings_text_capacity];
    int code = parse_with_tail(size, "\x1a", line_count, out, first);
    decided = true;
    for (const char* tail : {"9", "\r9"}) {
        Settings probe;
        if (parse_with_tail(size, tail, line_count, probe, other) != code || std::strcmp(first, other) != 0)
            decided = false;
    }
    return code;
}

// The text as read (a prefix of the file, size at most settings_read_capacity + 1
// bytes, in file_bytes), parsed into the program-wide settings.
static void parse_read_text(size_t size, const char* path, int line_count) {
    const char* doing = "read settings";
    Settings loaded;
    int code;
    if (size <= settings_read_capacity) {
        code = parse_settings(file_bytes, size, line_count, loaded);
    } else {
        bool decided;
        code = parse_prefix(settings_read_capacity, line_count, loaded, decided);
        if (!decided) fail_with(error_too_large, HERE, doing, path, "its lines run on past the first MiB");
    }
    if (code != 0) fail_with(code, HERE, doing, path, "a value is not a whole number in the file's form");
    clamp_settings(loaded);
    settings = loaded;
}

// A recording keeps the text as read, so that its replay reads the same.
void read_settings(const char* path, int line_count) {
    size_t size = read_prefix(path, "read settings");
    record_settings(file_bytes, size);
    parse_read_text(size, path, line_count);
}

void read_recorded_settings(int line_count) {
    size_t size = 0;
    bool present = false;
    const char* text = replay_settings_text(size, present);
    if (!present) replay_settings_missing();
    if (size > settings_read_capacity + 1) size = settings_read_capacity + 1;
    if (size) std::memcpy(file_bytes, text, size);
    parse_read_text(size, "the recorded settings", line_count);
}

// The ending signals wait while a file is replaced, so that the old file or
// the new one stands whole and no temporary one stays behind. The mask comes
// back on every way out, a fatal report that unwinds under the tests included.
struct HeldSignals {
    sigset_t old;
    HeldSignals() {
        sigset_t ending;
        sigemptyset(&ending);
        add_ending_signals(ending);
        sigprocmask(SIG_BLOCK, &ending, &old);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Where a write through path lands: the final target of its symbolic links, so
// that a link stays a link. Relative link text counts from the link's folder.
// Anything there but a regular file is refused before it is opened.
static void follow_links(const char* path, char* target, const char* doing) {
    if (std::snprintf(target, settings_path_capacity, "%s", path) >= settings_path_capacity)
        fail_errno(ENAMETOOLONG, HERE, doing, path);
    for (int hop = 0;; ++hop) {
        struct stat st;
        if (lstat(target, &st) != 0) {
            if (errno == ENOENT) return;  // a new file, made where the link points
            fail_errno(errno, HERE, doing, target);
        }
        if (S_ISREG(st.st_mode)) return;
        if (!S_ISLNK(st.st_mode)) fail_not_regular(st.st_mode, HERE, doing, target);
        if (hop == max_link_hops) fail_errno(ELOOP, HERE, doing, path);
        char link[settings_path_capacity];
        ssize_t length = readlink(target, link, sizeof link - 1);
        if (length < 0) fail_errno(errno, HERE, doing, target);
        link[length] = 0;
        char next[settings_path_capacity];
        const char* slash = std::strrchr(target, '/');
        int written = link[0] == '/' || !slash
                          ? std::snprintf(next, sizeof next, "%s", link)
                          : std::snprintf(next, sizeof next, "%.*s/%s", int(slash - target), target, link);
        if (written >= int(sizeof next)) fail_errno(ENAMETOOLONG, HERE, doing, path);
        std::memcpy(target, next, size_t(written) + 1);
    }
}

// The folder's entry must reach the disk too, or a crash may bring the old one back.
static void sync_folder(const char* target, const char* doing) {
    char folder[settings_path_capacity];
    const char* slash = std::strrchr(target, '/');
    if (!slash) std::snprintf(folder, sizeof folder, ".");
    else if (slash == target) std::snprintf(folder, sizeof folder, "/");
    else std::snprintf(folder, sizeof folder, "%.*s", int(slash - target), target);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail_errno(errno, HERE, doing, folder);
    int synced = fsync(fd), code = errno;
    close(fd);
    if (synced != 0 && code != EINVAL) fail_errno(code, HERE, doing, folder);  // EINVAL: cannot be synced
}

// The file being replaced, open and locked against the other writers of it
// until it is closed, on every way out (a fatal report that unwinds under the
// tests included).
struct LockedFile {
    int fd = -1;
    ~LockedFile() {
        if (fd >= 0) close(fd);
    }
    int close_now() {
        int closed = close(fd);
        fd = -1;
        return closed;
    }
};

// Opens the file at target for writing, as overwriting would (so that a
// read-only file is refused rather than replaced), and waits for the lock that
// lets one program at a time write it. A writer that waited for another that
// replaced the file by a rename holds the old file: it looks again and locks the
// new one. No file there: -1, and nothing to lock. The wait is before the
// ending signals are held, so that a player can still end a program stuck in it.
static int open_locked(const char* target, struct stat& opened, const char* doing) {
    for (;;) {
        int fd = open(target, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) return -1;
        if (fd < 0) fail_errno(errno, HERE, doing, target);
        if (fstat(fd, &opened) != 0) {
            int code = errno;
            close(fd);
            fail_errno(code, HERE, doing, target);
        }
        if (!S_ISREG(opened.st_mode)) {
            close(fd);
            fail_not_regular(opened.st_mode, HERE, doing, target);
        }
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) return fd;  // a file system without locks: written as before
        struct stat named;
        if (lstat(target, &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            fstat(fd, &opened);  // as the writer before us left it
            return fd;
        }
        close(fd);
    }
}

// Rewrites the open file itself: for a file whose hard links, owner or folder a
// rename would not keep. The new text goes over the old before the rest is cut,
// so a crash half-way leaves the new lines with at most old bytes after them.
static void rewrite_in_place(LockedFile& file, const char* target, const char* text, size_t length,
                             const char* doing) {
    bool written = write_whole(file.fd, text, length, 0);
    if (!written || ftruncate(file.fd, off_t(length)) != 0 || fsync(file.fd) != 0) {
        int code = errno;
        file.close_now();
        fail_errno(code, HERE, doing, target);
    }
    if (file.close_now() != 0) fail_errno(errno, HERE, doing, target);
}

// Nothing of a failed write may stay behind: the temporary file goes, the old one stays.
[[noreturn]] static void fail_temporary(int temp_fd, const char* temp, const char* target, const char* doing) {
    int code = errno;
    if (temp_fd >= 0) close(temp_fd);
    if (temp[0]) unlink(temp);
    fail_errno(code, HERE, doing, target);
}

static void save_settings_text(const char* path, const char* text, size_t length, mode_t new_mode, const char* doing) {
    char target[settings_path_capacity];
    follow_links(path, target, doing);
    // Held from before the write until after the sync: two programs saving at
    // once write one after the other.
    LockedFile old_file;
    struct stat old = {};
    old_file.fd = open_locked(target, old, doing);
    HeldSignals held;
    mode_t mode = new_mode;
    bool in_place = false;
    if (old_file.fd >= 0) {
        mode = old.st_mode & 07777;
        in_place = old.st_nlink > 1 || old.st_uid != geteuid();
    }

    char temp[settings_path_capacity] = "";
    int temp_fd = -1;
    if (!in_place) {
        if (std::snprintf(temp, sizeof temp, "%s.XXXXXX", target) >= int(sizeof temp)) {
            temp[0] = 0;
            errno = ENAMETOOLONG;
            if (old_file.fd < 0) fail_temporary(-1, temp, target, doing);
            in_place = true;
        } else {
            temp_fd = mkostemp(temp, O_CLOEXEC);  // created exclusively, mode 0600
            if (temp_fd < 0) temp[0] = 0;
            if (temp_fd < 0 && old_file.fd < 0) fail_temporary(-1, temp, target, doing);
            if (temp_fd < 0) in_place = true;  // no room beside it, but the file is writable
        }
    }
    // The group a new file gets may not be the old one's: keep it, or keep the file.
    if (temp_fd >= 0 && old_file.fd >= 0) {
        struct stat made;
        if (fstat(temp_fd, &made) != 0) fail_temporary(temp_fd, temp, target, doing);
        if (made.st_gid != old.st_gid && fchown(temp_fd, uid_t(-1), old.st_gid) != 0) {
            close(temp_fd);
            unlink(temp);
            temp_fd = -1;
            in_place = true;
        }
    }
    if (in_place) {
        rewrite_in_place(old_file, target, text, length, doing);
        return;
    }
    if (!write_whole(temp_fd, text, length, 0)) fail_temporary(temp_fd, temp, target, doing);
    if (fsync(temp_fd) != 0 || fchmod(temp_fd, mode) != 0) fail_temporary(temp_fd, temp, target, doing);
    if (close(temp_fd) != 0) fail_temporary(-1, temp, target, doing);
    if (rename(temp, target) != 0) fail_temporary(-1, temp, target, doing);
    sync_folder(target, doing);
}

void write_settings(const char* path, int line_count) {
    char text[settings_text_capacity];
    int length = format_settings(settings, line_count, text);
    mode_t mask = umask(0);
    umask(mask);
    save_settings_text(path, text, size_t(length), 0644 & ~mask, "write settings");
}

// Makes every missing folder of path, each private to the player.
static void make_folders(const char* path, const char* doing) {
    char partial[settings_path_capacity];
    std::snprintf(partial, sizeof partial, "%s", path);
    for (char* at = partial + 1;; ++at) {
        if (*at != '/' && *at != 0) continue;
        char kept = *at;
        *at = 0;
        if (mkdir(partial, 0700) != 0 && errno != EEXIST) fail_errno(errno, HERE, doing, partial);
        *at = kept;
        if (kept == 0) return;
    }
}

// The per-user folder: $XDG_CONFIG_HOME/zoltrane, else ~/.config/zoltrane. A
// relative or empty value is no place to look, as the XDG rules say.
static bool user_folder(char* folder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    int written;
    if (config && config[0] == '/')
        written = std::snprintf(folder, settings_path_capacity, "%s/zoltrane", config);
    else if (home && home[0] == '/')
        written = std::snprintf(folder, settings_path_capacity, "%s/.config/zoltrane", home);
    else
        return false;
    return written < settings_path_capacity;
}

bool shipped_folder(const char* program_path, const char* way, char* folder) {
    if (!program_path || program_path[0] != '/') return false;
    int length = int(std::strrchr(program_path, '/') - program_path);  // the program's folder
    while (way[0] == '.' && way[1] == '.' && (way[2] == '/' || way[2] == 0)) {
        if (length == 0) return false;
        while (program_path[--length] != '/') {}
        way += way[2] ? 3 : 2;
    }
    return std::snprintf(folder, settings_path_capacity, "%.*s%s%s", length, program_path, way[0] ? "/" : "",
                         way) < settings_path_capacity;
}

// The shipped defaults: the data folder, by the way from the programs' folder
// the build configured.
static bool default_folder(const char* program_path, char* folder) {
    return shipped_folder(program_path, ZT_DEFAULTS_FROM_PROGRAMS, folder);
}

static bool name_present(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 || errno != ENOENT;  // any trouble but absence is reported on reading
}

void describe_settings_places(const char* name, const char* program_path, char* text, size_t capacity) {
    char user[settings_path_capacity], shipped[settings_path_capacity], shown[settings_path_capacity];
    int length = std::snprintf(text, capacity, "  ./%s\n", name);
    if (user_folder(user) && length < int(capacity))
        length += std::snprintf(text + length, capacity - size_t(length), "  %s/%s\n",
                                shown_path(user, shown, sizeof shown), name);
    if (default_folder(program_path, shipped) && length < int(capacity))
        std::snprintf(text + length, capacity - size_t(length), "  (copied on first use from %s/%s)\n",
                      shipped, name);
}

bool locate_settings(const char* name, const char* program_path, char* path) {
    const char* doing = "read settings";
    std::snprintf(path, settings_path_capacity, "%s", name);
    if (name_present(path)) return false;

    char user[settings_path_capacity], shipped[settings_path_capacity], shown[settings_path_capacity];
    char looked[3 * settings_path_capacity] = "(looked in .";
    bool have_user = user_folder(user);
    if (have_user) {
        std::snprintf(looked + std::strlen(looked), sizeof looked - std::strlen(looked), ", %s",
                      shown_path(user, shown, sizeof shown));
        if (std::snprintf(path, settings_path_capacity, "%s/%s", user, name) >= settings_path_capacity)
            fail_errno(ENAMETOOLONG, HERE, doing, user);
        if (name_present(path)) return false;
    }
    char source[settings_path_capacity];
    if (default_folder(program_path, shipped)) {
        std::snprintf(looked + std::strlen(looked), sizeof looked - std::strlen(looked), ", %s",
                      shown_path(shipped, shown, sizeof shown));
        struct stat st;
        if (have_user && std::snprintf(source, sizeof source, "%s/%s", shipped, name) < int(sizeof source) &&
            stat(source, &st) == 0) {
            const char* copying = "read the default settings";
            size_t size = read_prefix(source, copying);
            if (size > settings_read_capacity) fail_errno(EFBIG, HERE, copying, source);
            make_folders(user, "write settings");
            save_settings_text(path, file_bytes, size, 0600, "write settings");
            return true;
        }
    }
    std::snprintf(looked + std::strlen(looked), sizeof looked - std::strlen(looked), ")");
    fail_with(error_file_not_found, HERE, doing, name, std::strerror(ENOENT), looked);
}

// A mark file of its own, so that the settings file keeps its form: made empty,
// private, never over anything; trouble with it is never fatal, at worst the
// menu says once more that F1 explains the game.
bool first_start_pending(const char* program_name, bool made, char* mark) {
    char user[settings_path_capacity];
    mark[0] = 0;
    if (!user_folder(user) ||
        std::snprintf(mark, settings_path_capacity, "%s/%s.first-start", user, program_name) >= settings_path_capacity) {
        mark[0] = 0;
        return false;
    }
    if (made) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }
    struct stat st;
    return lstat(mark, &st) == 0 && S_ISREG(st.st_mode);
}

void first_start_over(const char* mark) {
    if (mark[0]) unlink(mark);
}
