// The scripted backend: an in-memory page, keys, clock and random numbers set
// by the test, so that menus, controllers and whole matches run headless.
#include <cstdio>
#include <vector>
#include "journal/journal.h"
#include "scripted/scripted.h"

// A key becomes visible to the availability tests once clock_now reaches its time. Keys are served
// in the order they were added, not sorted by time, so a late key at the head holds back earlier
// ones behind it.
struct ScriptedKey {
    long double time;
    int code;
};

// The heads and tails only move forward until script_reset, so this bounds what one script may add
// in total, not what is pending.
constexpr int script_capacity = 1 << 16;
static ScriptedKey keys[script_capacity];
static int key_head, key_tail;
static long double clock_now;
static int clock_reads;
static double randoms[script_capacity];
static int random_head, random_tail, random_draws;

static std::string fatal_detail;  // said with the next fatal report

// The cursor as a terminal would show it: where it was last shown, and how many
// keys were read with it standing at the page cursor.
static bool cursor_shown;
static int shown_column, shown_row, cursor_reads;
static std::string title;  // as a terminal's window title would say it
static std::string below;  // as the row below a match would show it
static std::vector<std::string> seen_by_reads;  // "title | below" at each key read

// The view set by set_view and the last shown cursor position outlast a reset.
void script_reset() {
    key_head = key_tail = 0;
    fatal_detail.clear();
    clock_now = 0;
    clock_reads = 0;
    random_head = random_tail = random_draws = 0;
    cursor_shown = false;
    cursor_reads = 0;
    title.clear();
    below.clear();
    seen_by_reads.clear();
    seed_random(0);
    set_mode(mode_menu);
}

void script_key_at(long double time, int code) {
    if (key_tail < script_capacity) keys[key_tail++] = {time, code};
}
// The clock starts at 0 after a reset, so a key timed 0 is due at once unless a later one stands
// before it.
void script_key(int code) { script_key_at(0, code); }
void script_keys(std::initializer_list<int> codes) {
    for (int code : codes) script_key(code);
}
void script_text(const char* utf8) {
    while (*utf8) script_key(utf8_to_cp866(utf8));
}
int script_keys_left() { return key_tail - key_head; }

void script_set_clock(long double seconds) { clock_now = seconds; }
int script_clock_reads() { return clock_reads; }

void script_random(double value) {
    if (random_tail < script_capacity) randoms[random_tail++] = value;
}
int script_random_draws() { return random_draws; }

uint8_t page_char(int column, int row) { return page_word(column, row) & 0xFF; }
uint8_t page_attribute(int column, int row) { return page_word(column, row) >> 8; }

// A negative count reads to the right edge of the page.
std::string page_text(int row, int column, int count) {
    if (count < 0) count = page_columns() - column;
    std::string text;
    for (int c = column; c < column + count; ++c) {
        char32_t u = cp866_unicode[page_char(c, row)];
        if (u < 0x80) {
            text += static_cast<char>(u);
        } else if (u < 0x800) {
            // For U+0416 the two bytes come out as D0 96.
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // For U+2588 the three bytes come out as E2 96 88.
            text += static_cast<char>(0xE0 | (u >> 12));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return text;
}

void console_start() {}
void console_stop() { flush_journal(); }

const char* console_missing() { return nullptr; }

void listen_keys() {}

// Due keys are copied without being taken: key_head stays put, so read_key still returns them.
int waiting_keys(int* codes, int capacity) {
    if (replaying()) return replay_waiting(codes, capacity);
    int n = 0;
    for (int k = key_head; k < key_tail && n < capacity && keys[k].time <= clock_now; ++k)
        codes[n++] = keys[k].code;
    note_waiting(codes, n);
    return n;
}

bool key_available() {
    if (replaying()) return replay_key_test();
    bool answer = key_head < key_tail && keys[key_head].time <= clock_now;
    note_key_test(answer);
    return answer;
}

// The page cursor's place is captured at this call; if it moves afterwards, reads there are not
// counted until it is shown again.
void show_cursor(bool shown) {
    cursor_shown = shown;
    cursor_position(shown_column, shown_row);
}
bool script_cursor_shown() { return cursor_shown; }
int script_cursor_reads() { return cursor_reads; }

int read_key() {
    if (replaying()) return replay_key();
    // Throwing ends a run that would otherwise wait for a key that never comes.
    if (key_head >= key_tail) throw ScriptExhausted{};
    seen_by_reads.push_back(title + " | " + below);
    int column, row;
    cursor_position(column, row);
    if (cursor_shown && column == shown_column && row == shown_row) ++cursor_reads;
    if (keys[key_head].time > clock_now) {  // the player waited
        // With the clock at 2 and the key timed 5, the clock jumps to 5. It never moves back for a
        // key already due.
        clock_now = keys[key_head].time;
        note_pace(clock_now);
    }
    note_key(keys[key_head].code);
    return keys[key_head++].code;
}

// Reading does not advance the clock, so a loop waiting for time to pass needs sleep_until,
// script_set_clock or a later key. Replayed readings are counted too, but leave clock_now alone.
long double clock_seconds() {
    ++clock_reads;
    if (replaying()) return replay_clock();
    note_clock(clock_now);
    return clock_now;
}

void sleep_until(long double when) {
    if (when > clock_now) clock_now = when;
}

double random_real() {
    ++random_draws;
    if (replaying()) return replay_random();
    // Scripted values go first, in order; the generator takes over when they run out.
    double value = random_head < random_tail ? randoms[random_head++] : generator_real();
    note_random(value);
    return value;
}

// A replay under the script runs as fast as it goes and stops by throwing.
void replay_pace(long double) {}
void replay_look() {}
void replay_stop(const char* message, bool clean) { throw ReplayStopped{message, clean}; }

void show_title(const char* text) { title = text; }
void show_below(const char* text) { below = text; }
// Unlike clock_seconds, this neither counts as a reading nor reaches the journal.
long double display_seconds() { return clock_now; }

static MatchView view = view_auto;
void set_view(MatchView chosen) { view = chosen; }
MatchView script_view() { return view; }
std::string script_title() { return title; }
std::string script_below() { return below; }
const std::vector<std::string>& script_seen_by_reads() { return seen_by_reads; }

void set_fatal_detail(const char* text) { fatal_detail = text ? text : ""; }

void fatal_error(int code, const char* where) {
    char report[128];
    std::snprintf(report, sizeof report, "Runtime error %03d at %s.", code, where);
    std::string detail;
    // The swap empties the stored detail, so a later report cannot repeat it.
    detail.swap(fatal_detail);
    throw FatalExit{code, report, detail};
}
