// Drives a program in a detached tmux server for end-to-end tests: start a pane
// of a given size, type into it, resize it, and read its screen back with colours.
#pragma once
#include <functional>
#include <string>
#include <vector>

// One tmux server on its own socket (tmux -S), holding one session with one pane.
// The destructor kills the server and removes its socket, so a failed test
// leaves nothing behind. The sockets lie in a folder of the process's own; when
// the process ends in any way, even killed, a watcher kills the servers left
// and removes the folder.
struct TmuxSession {
    std::string socket;  // the server's socket path, unique per process and session
    std::string target;  // the session's name, for -t
    bool running = false;
    ~TmuxSession();
};

// One cell of a captured screen. Colours are terminal colour numbers as the
// program set them (0..7 normal, 8..15 bright, up to 255), -1 the default.
struct TmuxCell {
    std::string glyph = " ";  // the UTF-8 character in the cell
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
};

typedef std::vector<std::vector<TmuxCell>> TmuxScreen;  // [row][column]

bool tmux_available();  // tmux is on the PATH

// The TERM the pane gets: tmux-256color where its terminfo entry is installed,
// screen-256color otherwise.
std::string tmux_terminal_type();

// Starts a server with a session whose pane runs command through /bin/sh -c,
// in directory (empty: the current one), in a columns x rows window without a
// status line. The pane has TERM = tmux_terminal_type() and LANG and LC_ALL
// C.UTF-8; LINES and COLUMNS are removed so that programs ask the pane its size.
// A command may set its own environment first ("LC_ALL=C TERM=screen prog").
// When the command ends the pane stays, dead, with its last screen: see
// tmux_wait_exit. Returns false (and stops the server) if tmux fails.
bool tmux_start(TmuxSession& session, const std::string& command, int columns = 80, int rows = 50,
                const std::string& directory = "");
void tmux_stop(TmuxSession& session);  // kills the server; safe to repeat
// Kills the pane as closing its window would: its terminal goes away.
bool tmux_kill_pane(const TmuxSession& session);

// Keys by tmux's names, each an argument of send-keys: "Up", "F1", "Enter",
// "Escape", "BSpace", "C-c", "C-z", or plain characters ("q").
bool tmux_send_keys(const TmuxSession& session, const std::vector<std::string>& keys);
// Text typed exactly as it stands (UTF-8 allowed), no key names.
bool tmux_type(const TmuxSession& session, const std::string& text);
// Resizes the window and waits (up to 5 s) until the pane has that size.
bool tmux_resize(const TmuxSession& session, int columns, int rows);

std::string tmux_capture(const TmuxSession& session);          // plain text, one line per row
std::string tmux_capture_styled(const TmuxSession& session);   // with SGR sequences (capture-pane -e)
// A tmux format expanded for the pane, e.g. "#{alternate_on}", "#{cursor_flag}",
// "#{pane_width}x#{pane_height}", "#{pane_dead} #{pane_dead_status}".
std::string tmux_format(const TmuxSession& session, const std::string& format);

// The rows of a plain capture, and the text of count cells of one row from a
// column (one cell per character: no wide or combining characters). Missing
// rows and cells past a row's end (tmux drops trailing blanks) are spaces.
std::vector<std::string> tmux_rows(const std::string& captured);
std::string tmux_text(const std::string& captured, int row, int column, int count);

// A styled capture as columns x rows cells. The colours and attributes carry
// on from row to row, as in the capture; cells past a row's end are blank with
// the default colours.
TmuxScreen tmux_parse_styled(const std::string& captured, int columns, int rows);
TmuxScreen tmux_screen(const TmuxSession& session);  // captured at the pane's size

// Polls the plain screen (every 10 ms) until ready(screen) holds or timeout
// seconds pass. The last screen seen is left in *last when asked for.
bool tmux_wait_until(const TmuxSession& session, const std::function<bool(const std::string&)>& ready,
                     double timeout, std::string* last = nullptr);
bool tmux_wait_for_text(const TmuxSession& session, const std::string& text, double timeout,
                        std::string* last = nullptr);
// Waits until count cells of a row from a column read text, count being the
// characters of text: the very cells a test then reads.
bool tmux_wait_for_cells(const TmuxSession& session, int row, int column, const std::string& text, double timeout,
                         std::string* last = nullptr);
// Polls the screen with its colours until ready(cells) holds.
bool tmux_wait_until_styled(const TmuxSession& session, const std::function<bool(const TmuxScreen&)>& ready,
                            double timeout, TmuxScreen* last = nullptr);
// Waits until the plain screen has not changed for hold seconds.
bool tmux_wait_still(const TmuxSession& session, double hold, double timeout, std::string* last = nullptr);
// Whether still(screen) holds on every poll for seconds; false at the first
// screen where it does not (left in *last).
bool tmux_holds(const TmuxSession& session, const std::function<bool(const std::string&)>& still, double seconds,
                std::string* last = nullptr);
// Waits until some row, trailing blanks dropped, is exactly line.
bool tmux_wait_for_row(const TmuxSession& session, const std::string& line, double timeout,
                       std::string* last = nullptr);
// Waits until the last row that is not blank is exactly line (a shell's prompt
// once a program has ended).
bool tmux_wait_for_last_row(const TmuxSession& session, const std::string& line, double timeout,
                            std::string* last = nullptr);
// Waits until the pane's command has ended and gives its exit status, or as a
// shell does, 128 + the signal's number for a program a signal ended.
bool tmux_wait_exit(const TmuxSession& session, double timeout, int* status);
