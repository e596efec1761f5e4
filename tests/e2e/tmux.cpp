// The tmux driver of the end-to-end tests: runs tmux commands against a
// private server and parses what capture-pane gives back.
#include "tests/e2e/tmux.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Starts a short-lived tmux client for each operation and turns its printed output into text or a
// grid of coloured cells. tmux_start comes first, since it fills in the socket and target that the
// other session calls put on their command lines; tmux_stop may follow more than once. Plain
// captures are cut into cells by tmux_text, styled ones go through tmux_parse_styled and
// apply_sgr. The waiting functions take a fresh capture at each look and test it against a
// monotonic deadline. The sockets of one process share a folder, which a detached shell removes
// when the process ends.
extern char** environ;

// The gap between two looks is longer than this, because a look itself starts one tmux process, or
// two for a styled screen.
constexpr double tmux_poll_seconds = 0.01;

// Runs argv with the test's environment made plain: UTF-8, not inside another
// tmux, no LINES or COLUMNS. Returns the exit status; stdout goes to *output.
static int run(const std::vector<std::string>& args, std::string* output = nullptr) {
    // These two come first and the inherited ones of the same name are dropped below, so the child
    // sees one value for each.
    std::vector<std::string> variables = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        std::string name = v.substr(0, v.find('='));
        if (name != "LANG" && name != "LC_ALL" && name != "TMUX" && name != "LINES" && name != "COLUMNS")
            variables.push_back(v);
    }
    std::vector<char*> envp, argv;
    // The pointers lead into the strings of variables and words, so neither vector may change from
    // here until the spawn. Both lists need the closing null pointer.
    for (std::string& v : variables) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    std::vector<std::string> words = args;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child carries out these actions in the order they were added, so stdout is already a
    // copy of the write end when the originals are closed. A long-lived child that kept an extra
    // write end would hold the read loop below open.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid;
    // posix_spawnp returns the error number itself, so zero means the child was started.
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end must go before reading: while it is open, read would block
    // instead of reporting the end of the output.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reading to the end comes before waitpid, because a child with more output than the pipe
    // holds would block and not exit. An interrupted read is tried again; another error keeps the
    // text so far.
    while (!failed && (n = read(out[0], buffer, sizeof buffer)) != 0) {
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    close(out[0]);
    if (failed) return -1;
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // The output is handed over whatever the exit status was, but stays untouched if the child
    // could not be started.
    if (output) *output = text;
    // A child ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static std::vector<std::string> tmux_args(const TmuxSession& session, std::vector<std::string> rest) {
    // The explicit socket path keeps these commands away from a tmux server the user may be
    // running.
    std::vector<std::string> args = {"tmux", "-u", "-S", session.socket};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

static void pause_seconds(double seconds) {
    // Splits whole seconds from the rest: 1.5 becomes 1 second and 500000000 nanoseconds.
    timespec t = {static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    // nanosleep writes the time left back into t, so a signal does not shorten the pause.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

// The monotonic clock does not jump when the system time is set, so deadlines built on it hold.
static double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The folder of this process's sockets, made at the first session. A shell of
// its own process group waits on a pipe that only this process holds open:
// when the process ends, however it ends, the shell kills the servers still
// there and removes the folder. It outlives its parent, so a test runner that
// kills a test's processes does not take it along.
static const std::string& socket_folder() {
    // Empty means not made yet. A failure leaves it empty, so tmux_start reports false and the
    // next call tries again.
    static std::string folder;
    if (!folder.empty()) return folder;
    // mkdtemp writes the chosen name over the X characters, hence a writable array and not a
    // string constant.
    char pattern[] = "/tmp/zt-sockets-XXXXXX";
    int ends[2];
    // Close-on-exec matters for the write end: a tmux server that inherited it would outlive the
    // test and keep the shell's read waiting.
    if (pipe2(ends, O_CLOEXEC) != 0) return folder;
    if (!mkdtemp(pattern)) {
        close(ends[0]);
        close(ends[1]);
        return folder;
    }
    folder = pattern;
    // In the script $0 is the folder and $1 the number of the pipe's read end. The read returns at
    // end of file, when the last write end closes. The final & puts the group in the background,
    // so the outer shell exits at once.
    const char* watch =
        "{ read line <&$1; for s in \"$0\"/*; do [ -S \"$s\" ] && tmux -S \"$s\" kill-server; done; "
        "rm -rf \"$0\"; } </dev/null >/dev/null 2>&1 &";
    int end_seen = ends[0] == 9 ? 8 : 9;  // a pipe end of another number: dup2 clears its close-on-exec
    std::vector<std::string> words = {"/bin/sh", "-c", watch, folder, std::to_string(end_seen)};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], end_seen);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 stands for a new group numbered after the child's own process id.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);  // the write end stays open, unseen by any program started
    return folder;
}

// A test that returns early through a failed assertion still ends its server here.
TmuxSession::~TmuxSession() { tmux_stop(*this); }

// A missing tmux gives -1 or a nonzero status, so both a failed start and a failed run count as
// not available.
bool tmux_available() { return run({"tmux", "-V"}) == 0; }

std::string tmux_terminal_type() {
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TERMINFO")) dirs.push_back(t);
    if (const char* home = std::getenv("HOME")) dirs.push_back(std::string(home) + "/.terminfo");
    for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        dirs.push_back(d);
    struct stat info;
    for (const std::string& d : dirs)
        for (const char* leaf : {"/t/tmux-256color", "/74/tmux-256color"})
            if (stat((d + leaf).c_str(), &info) == 0) return "tmux-256color";
    return "screen-256color";
}

bool tmux_start(TmuxSession& session, const std::string& command, int columns, int rows,
                const std::string& directory) {
    // The count runs on for the whole process, so a restarted session gets a new socket path and
    // cannot meet the one its predecessor used.
    static int sessions_started;
    tmux_stop(session);
    if (socket_folder().empty()) return false;
    session.socket = socket_folder() + "/" + std::to_string(++sessions_started);
    session.target = "zt";
    // One client call carries several commands, parted by the ";" words. The options are set
    // before new-session so that the first pane is made under them. With remain-on-exit the pane
    // stays after its program ends, which lets the last screen and the exit status be read; with
    // the status line off, the pane has the full height.
    std::vector<std::string> args = tmux_args(session, {
        "-f", "/dev/null", "start-server", ";",
        "set", "-g", "status", "off", ";",
        "set", "-g", "default-terminal", tmux_terminal_type(), ";",
        "set", "-g", "default-shell", "/bin/sh", ";",
        "set", "-g", "remain-on-exit", "on", ";",
        "set", "-gq", "remain-on-exit-format", "", ";",
        "new-session", "-d", "-s", session.target, "-x", std::to_string(columns), "-y", std::to_string(rows),
        "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8"});
    if (!directory.empty()) {
        args.push_back("-c");
        args.push_back(directory);
    }
    // The command is a single word after the options, so tmux passes it to the shell; callers can
    // therefore chain with ";" and redirect output.
    args.push_back(command);
    session.running = run(args) == 0;
    // tmux_resize also waits until the pane reports its size, so a true result means the pane has
    // the wanted columns and rows.
    if (session.running && !tmux_resize(session, columns, rows)) tmux_stop(session);
    return session.running;
}

void tmux_stop(TmuxSession& session) {
    if (session.running) run(tmux_args(session, {"kill-server"}));
    // Cleared even if kill-server failed, so a second call sends no command and just tries the
    // unlink again.
    session.running = false;
    if (!session.socket.empty()) unlink(session.socket.c_str());  // tmux leaves it behind
}

bool tmux_kill_pane(const TmuxSession& session) {
    // The session is const, so running stays set and a later tmux_stop still sends its
    // kill-server.
    return run(tmux_args(session, {"kill-pane", "-t", session.target})) == 0;
}

bool tmux_send_keys(const TmuxSession& session, const std::vector<std::string>& keys) {
    // Words that tmux knows as key names, such as F10 or Up, are sent as those keys; the whole
    // list goes in one command and keeps its order.
    std::vector<std::string> rest = {"send-keys", "-t", session.target};
    rest.insert(rest.end(), keys.begin(), keys.end());
    return run(tmux_args(session, rest)) == 0;
}

bool tmux_type(const TmuxSession& session, const std::string& text) {
    // With -l the text is taken literally: "Enter" arrives as five letters, not as the key.
    return run(tmux_args(session, {"send-keys", "-t", session.target, "-l", text})) == 0;
}

bool tmux_resize(const TmuxSession& session, int columns, int rows) {
    std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    if (run(tmux_args(session, {"resize-window", "-t", session.target, "-x", std::to_string(columns), "-y",
                                std::to_string(rows)})) != 0)
        return false;
    // A successful command does not yet prove the new size, so the pane is asked for up to five
    // seconds until it answers, for example, "80x50".
    for (double end = now_seconds() + 5; now_seconds() < end; pause_seconds(tmux_poll_seconds))
        if (tmux_format(session, "#{pane_width}x#{pane_height}") == size) return true;
    return false;
}

std::string tmux_capture(const TmuxSession& session) {
    std::string text;
    // The exit status is dropped, so a failed capture shows up as missing text and not as an
    // error.
    run(tmux_args(session, {"capture-pane", "-p", "-t", session.target}), &text);
    return text;
}

std::string tmux_capture_styled(const TmuxSession& session) {
    std::string text;
    // With -e the capture keeps its colour and attribute sequences, which tmux_parse_styled needs.
    run(tmux_args(session, {"capture-pane", "-p", "-e", "-t", session.target}), &text);
    return text;
}

std::string tmux_format(const TmuxSession& session, const std::string& format) {
    std::string text;
    // The message ends in a newline; it is stripped below so that callers can compare the value
    // directly.
    run(tmux_args(session, {"display-message", "-p", "-t", session.target, format}), &text);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::vector<std::string> tmux_rows(const std::string& captured) {
    std::vector<std::string> rows;
    std::istringstream lines(captured);
    // Empty lines are kept, so an index in the result is the row on the screen. The newline at the
    // very end adds no extra row.
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
}

// The byte length of the UTF-8 character that starts with lead.
static size_t utf8_length(unsigned char lead) {
    // The lead 0xE2 of ☻ gives 3 and 0xD1 of ъ gives 2. A stray continuation byte gives 1, so a
    // caller's position still moves on.
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Takes one character as one cell and returns count cells, filled with blanks where the row is
// short or absent. From the row "ab", column 1 and count 3 give "b" and two blanks.
std::string tmux_text(const std::string& captured, int row, int column, int count) {
    std::vector<std::string> rows = tmux_rows(captured);
    std::string line = row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : "";
    std::string text;
    size_t at = 0;
    for (int cell = 0; cell < column + count; ++cell) {
        // Past the end of the line the length is 0: the position stands still and the remaining
        // cells become blanks.
        size_t length = at < line.size() ? utf8_length(static_cast<unsigned char>(line[at])) : 0;
        if (cell >= column) text += length ? line.substr(at, length) : " ";
        at += length;
    }
    return text;
}

// Applies one SGR sequence's parameters to the current style.
static void apply_sgr(const std::string& parameters, TmuxCell& style) {
    std::vector<int> p;
    std::istringstream fields(parameters);
    // An empty field counts as 0, so "1;;31" is bold, then a reset, then foreground 1.
    for (std::string field; std::getline(fields, field, ';');) p.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
    // A sequence without parameters is a reset.
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        int n = p[i];
        if (n == 0) {
            // This clears the glyph too, which does no harm: the parser sets the glyph after
            // copying the style into a cell.
            style = TmuxCell();
        } else if (n == 1) {
            style.bold = true;
        } else if (n == 22) {
            style.bold = false;
        } else if (n == 5 || n == 6) {
            style.blink = true;
        } else if (n == 25) {
            style.blink = false;
        } else if (n >= 30 && n <= 37) {
            style.foreground = n - 30;
        } else if (n == 39) {
            style.foreground = -1;
        } else if (n >= 40 && n <= 47) {
            style.background = n - 40;
        } else if (n == 49) {
            style.background = -1;
        } else if (n >= 90 && n <= 97) {
            // The bright colours follow the first eight: 94 becomes 12, the light blue that the
            // menu test expects.
            style.foreground = n - 90 + 8;
        } else if (n >= 100 && n <= 107) {
            style.background = n - 100 + 8;
        } else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (n == 38 ? style.foreground : style.background) = p[i + 2];
            // Steps over the 5 and the colour number; otherwise the 5 in "38;5;9" would be read as
            // blinking.
            i += 2;
        } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            i += 4;  // a true colour has no number; keep what was
        }
    }
}

TmuxScreen tmux_parse_styled(const std::string& captured, int columns, int rows) {
    // The grid has its full size from the start, so cells the capture does not reach keep the
    // default style and glyph.
    TmuxScreen screen(rows, std::vector<TmuxCell>(columns));
    // The style lives outside the loop and carries over from one row to the next until a sequence
    // changes it.
    TmuxCell style;
    int row = 0, column = 0;
    for (size_t at = 0; at < captured.size() && row < rows;) {
        unsigned char c = static_cast<unsigned char>(captured[at]);
        if (c == '\n') {
            ++row;
            column = 0;
            ++at;
        } else if (c == 0x1B && at + 1 < captured.size() && captured[at + 1] == '[') {
            // Looks for the final byte, which lies in 0x40 to 0x7E. For ESC[1;32m at position 0,
            // end is 6, the parameters are "1;32" and reading goes on at 7. Sequences that end in
            // another letter than m are skipped.
            size_t end = at + 2;
            while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
            if (end < captured.size() && captured[end] == 'm') apply_sgr(captured.substr(at + 2, end - at - 2), style);
            // If the capture breaks off inside a sequence, this lands beyond its end and the loop
            // stops.
            at = end + 1;
        } else if (c == 0x1B) {
            at += 2;  // another escape (a character set choice): no cell
        } else {
            size_t length = utf8_length(c);
            // Characters beyond the width are still read and counted, but not stored.
            if (column < columns) {
                TmuxCell& cell = screen[row][column];
                // The whole style is copied first; the other way round it would overwrite the
                // glyph.
                cell = style;
                cell.glyph = captured.substr(at, length);
            }
            ++column;
            at += length;
        }
    }
    return screen;
}

TmuxScreen tmux_screen(const TmuxSession& session) {
    std::string size = tmux_format(session, "#{pane_width} #{pane_height}");
    // If the size cannot be read, both end as 0 and the grid is empty, so callers should check its
    // size before indexing.
    int columns = 0, rows = 0;
    std::istringstream(size) >> columns >> rows;
    return tmux_parse_styled(tmux_capture_styled(session), columns, rows);
}

bool tmux_wait_until(const TmuxSession& session, const std::function<bool(const std::string&)>& ready,
                     double timeout, std::string* last) {
    double end = now_seconds() + timeout;
    for (;;) {
        // The screen is tested before the deadline, so even a timeout of 0 gets one look, and last
        // holds the screen that decided the result.
        std::string screen = tmux_capture(session);
        if (last) *last = screen;
        if (ready(screen)) return true;
        if (now_seconds() >= end) return false;
        pause_seconds(tmux_poll_seconds);
    }
}

bool tmux_wait_for_text(const TmuxSession& session, const std::string& text, double timeout, std::string* last) {
    // The search runs over the captured bytes with their newlines, so a text that wraps onto a
    // second row is not found.
    return tmux_wait_until(
        session, [&](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout, last);
}

bool tmux_wait_for_cells(const TmuxSession& session, int row, int column, const std::string& text, double timeout,
                         std::string* last) {
    int count = 0;
    // Counts characters by leaving out the UTF-8 continuation bytes: "☻ S" has five bytes but
    // three cells.
    for (char c : text) count += (c & 0xC0) != 0x80;
    // The cells must match exactly, and blanks at the end of text require blank cells on the
    // screen.
    return tmux_wait_until(
        session, [&](const std::string& screen) { return tmux_text(screen, row, column, count) == text; }, timeout,
        last);
}

bool tmux_wait_until_styled(const TmuxSession& session, const std::function<bool(const TmuxScreen&)>& ready,
                            double timeout, TmuxScreen* last) {
    double end = now_seconds() + timeout;
    for (;;) {
        TmuxScreen screen = tmux_screen(session);
        // The predicate may store what it found through its captures, as wait_for_worm_2 does with
        // column and row; those values belong to this same screen.
        bool done = ready(screen);
        if (last) *last = screen;
        if (done) return true;
        if (now_seconds() >= end) return false;
        pause_seconds(tmux_poll_seconds);
    }
}

bool tmux_wait_still(const TmuxSession& session, double hold, double timeout, std::string* last) {
    double end = now_seconds() + timeout;
    std::string before = tmux_capture(session);
    // Taken after the first capture, so the time spent on capturing does not count as standing
    // still.
    double since = now_seconds();
    for (;;) {
        pause_seconds(tmux_poll_seconds);
        std::string screen = tmux_capture(session);
        double now = now_seconds();
        if (last) *last = screen;
        if (screen != before) {
            // Any change restarts the count: with a hold of 0.5, a change seen at 1.2 seconds puts
            // the earliest success at 1.7.
            before = screen;
            since = now;
        } else if (now - since >= hold) {
            return true;
        }
        // Tested after the hold, so a screen that has stood long enough by the last look still
        // succeeds.
        if (now >= end) return false;
    }
}

bool tmux_holds(const TmuxSession& session, const std::function<bool(const std::string&)>& still, double seconds,
                std::string* last) {
    double end = now_seconds() + seconds;
    for (;;) {
        std::string screen = tmux_capture(session);
        if (last) *last = screen;
        // The reverse of tmux_wait_until: one rejected screen ends it with false, and true needs
        // the full time. A change that comes and goes between two looks is not seen.
        if (!still(screen)) return false;
        if (now_seconds() >= end) return true;
        pause_seconds(tmux_poll_seconds);
    }
}

bool tmux_wait_for_row(const TmuxSession& session, const std::string& line, double timeout, std::string* last) {
    return tmux_wait_until(
        session,
        [&](const std::string& screen) {
            // The row is a copy because its trailing blanks are cut off below. The wanted line is
            // not cut, so it must be given without them.
            for (std::string row : tmux_rows(screen)) {
                while (!row.empty() && row.back() == ' ') row.pop_back();
                if (row == line) return true;
            }
            return false;
        },
        timeout, last);
}

bool tmux_wait_for_last_row(const TmuxSession& session, const std::string& line, double timeout,
                            std::string* last) {
    return tmux_wait_until(
        session,
        [&](const std::string& screen) {
            // Blank rows at the bottom are dropped below, so this compares the lowest row with
            // text in it. Unlike in tmux_wait_for_row, blanks at the end of that row count.
            std::vector<std::string> rows = tmux_rows(screen);
            while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos) rows.pop_back();
            return !rows.empty() && rows.back() == line;
        },
        timeout, last);
}

bool tmux_wait_exit(const TmuxSession& session, double timeout, int* status) {
    // A finished pane can still be asked because tmux_start sets remain-on-exit.
    for (double end = now_seconds() + timeout; tmux_format(session, "#{pane_dead}") != "1"; pause_seconds(tmux_poll_seconds))
        if (now_seconds() >= end) return false;
    std::string code = tmux_format(session, "#{pane_dead_status}");
    std::string signal = tmux_format(session, "#{pane_dead_signal}");
    // An exit code is empty when a signal ended the program; the result is then 128 plus the
    // signal, as shells report it: SIGTERM, 15, gives 143.
    if (status) *status = !code.empty() ? std::atoi(code.c_str()) : 128 + std::atoi(signal.c_str());
    return true;
}
