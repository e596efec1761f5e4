// The scripted backend's controls: tests set keys, the clock and random numbers,
// and read the page back.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>
#include "console/console.h"

struct ScriptExhausted {};  // read_key with no key left in the script
struct ReplayStopped {       // a replay that could not go on (see journal/journal.h)
    std::string message;
    bool clean;              // the recording ended there, as the run did
};
struct FatalExit {           // what fatal_error does under the script
    int code;
    std::string report;      // "Runtime error 002 at ...."
    std::string detail;      // the line in words after it, if one was set
};

void script_reset();  // menu mode, empty page, no keys, clock 0, no set randoms
void script_key(int code);
void script_keys(std::initializer_list<int> codes);
void script_key_at(long double time, int code);  // available from that clock time on
void script_text(const char* utf8);               // each character as its CP866 code
int script_keys_left();

void script_set_clock(long double seconds);
int script_clock_reads();  // calls of clock_seconds since the reset

void script_random(double value);  // the next draw; later draws fall back to the generator
int script_random_draws();         // draws since the reset

std::string script_title();  // the latest show_title text, empty since the reset
std::string script_below();  // the latest show_below text, empty since the reset
// What the title and the row below said as each key was read, "title | below".
const std::vector<std::string>& script_seen_by_reads();
MatchView script_view();     // the latest set_view, kept across resets

bool script_cursor_shown();
int script_cursor_reads();  // keys read with the cursor shown at the page cursor, since the reset

uint8_t page_char(int column, int row);
uint8_t page_attribute(int column, int row);
std::string page_text(int row, int column = 0, int count = -1);  // UTF-8
