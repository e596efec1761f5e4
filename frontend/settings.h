// The options of both programs in one table (field, kind, file line, range, menu
// label and prompt), and the settings file's text read and written from it.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include "engine/engine.h"

constexpr int error_file_not_found = 2, error_invalid_numeric = 106;

// How an option is held in Settings, and so how it is read, written and edited.
enum OptionKind : uint8_t {
    option_background,   // colour number x 4096
    option_color,        // colour number x 256
    option_switch,       // bool: 1 or 0 in the file, any number but 0 is true
    option_number,       // 16 bits: the low 16 bits of what is read or typed
    option_long_number,  // all 32 bits
};

struct Option {
    const char* label;  // the menu's, with the blanks up to the value's column
    OptionKind kind;
    uint16_t offset;    // of the field in Settings
    int8_t line;        // in the settings file, from 1
    int32_t lowest, highest;  // what is stored is kept within these
    const char* prompt;       // the menu's question for a number; null for the others
};

constexpr int32_t no_lowest = INT32_MIN, no_highest = INT32_MAX;
constexpr int32_t min_speed = 1, max_speed = 1001;  // frames a second; 0 would never pace

#define SETTINGS_FIELD(name) static_cast<uint16_t>(offsetof(Settings, name))

// In menu order, below "Start!!!!" and "Quit!!!!!". Only the counts the engine
// sizes arrays and loops by, and the speed, are kept to a range.
inline constexpr Option option_table[] = {
    {"background color  ", option_background, SETTINGS_FIELD(background_color), 1, no_lowest, no_highest, nullptr},
    {"wall color        ", option_color, SETTINGS_FIELD(wall_color), 6, no_lowest, no_highest, nullptr},
    {"ъ color           ", option_color, SETTINGS_FIELD(hard_sign_color), 5, no_lowest, no_highest, nullptr},
    {"worm 1 color      ", option_color, SETTINGS_FIELD(worm1_color), 2, no_lowest, no_highest, nullptr},
    {"worm 2 color      ", option_color, SETTINGS_FIELD(worm2_color), 3, no_lowest, no_highest, nullptr},
    {"ball color        ", option_color, SETTINGS_FIELD(ball_color), 4, no_lowest, no_highest, nullptr},
    {"active ball      ", option_switch, SETTINGS_FIELD(active_ball), 9, no_lowest, no_highest, nullptr},
    {"ъ amount          ", option_number, SETTINGS_FIELD(hard_sign_amount), 8, no_lowest, no_highest,
     "enter ъ number [0..4000] "},
    {"speed (fps)       ", option_number, SETTINGS_FIELD(speed), 7, min_speed, max_speed,
     "enter speed (fps) [1..1001] "},
    {"wall length       ", option_number, SETTINGS_FIELD(wall_length), 10, no_lowest, max_wall_length,
     "enter wall length [0..25] "},
    {"balls amount      ", option_number, SETTINGS_FIELD(balls_amount), 11, 0, ball_capacity,
     "enter ball number [0..32] "},
    {"nevtupik         ", option_switch, SETTINGS_FIELD(nevtupik), 12, no_lowest, no_highest, nullptr},
    {"time limit (min)  ", option_number, SETTINGS_FIELD(time_limit), 13, no_lowest, no_highest,
     "enter time limit (0=no limit) "},
    {"frag limit        ", option_long_number, SETTINGS_FIELD(frag_limit), 14, no_lowest, no_highest,
     "enter frag limit (0=no limit) "},
    {"tree depth        ", option_number, SETTINGS_FIELD(tree_depth), 15, 0, max_tree_depth,
     "enter tree depth [0..20] "},
};
#undef SETTINGS_FIELD

constexpr int option_count = sizeof option_table / sizeof option_table[0];
constexpr int max_settings_lines = option_count;  // one option a line
constexpr int solo_settings_lines = option_count;
constexpr int duel_settings_lines = option_count - 1;  // duel has no computer, so no tree depth

// How many options a file of line_count lines holds: those on its lines come
// first in the table, so a shorter file is a shorter menu.
constexpr int options_in_file(int line_count) {
    int count = 0;
    while (count < option_count && option_table[count].line <= line_count) ++count;
    for (int i = count; i < option_count; ++i)
        if (option_table[i].line <= line_count) return -1;
    return count;
}
static_assert(options_in_file(solo_settings_lines) == option_count, "solo's file holds every option");
static_assert(options_in_file(duel_settings_lines) == option_count - 1, "duel's file stops at its menu's end");

// The option's field as held (colours shifted, switches 0 or 1), and as the
// file writes it.
int32_t held_value(const Settings& s, const Option& option);
int32_t file_number(const Settings& s, const Option& option);
// Stores a number as the file or a prompt gives it: shifted in 16 bits for a
// colour, true when not 0 for a switch, the low 16 bits or all 32 for a number.
void take_number(Settings& s, const Option& option, int32_t number);

// One token, nothing around it: an optional "+" or "-" and decimal digits, or "$"
// and hexadecimal digits giving a 32-bit pattern ("$FFFFFFFF" is -1). False for
// anything else and for a number that does not fit in 32 bits.
bool parse_integer(const char* text, int length, int32_t& value);

// Reads line_count values (at most max_settings_lines) from bytes, never past
// size. Fields without a line, and every value after the end of the text or
// character 26, are 0. Returns 0, or error_invalid_numeric with out left untouched.
int parse_settings(const char* bytes, size_t size, int line_count, Settings& out);

// Keeps every option within its range.
void clamp_settings(Settings& s);

constexpr int line_capacity = 13;  // "-2147483648" CR LF
constexpr int settings_text_capacity = max_settings_lines * line_capacity + 1;

// The file in its normal form: one number a line, CR LF. Returns its length.
int format_settings(const Settings& s, int line_count, char* text);

// Fill or save the program-wide `settings`; any failure ends the program
// through fatal_error with the error's number and a line in words saying what
// failed and where. Only a regular file is read (a folder gives EISDIR, anything
// else error_not_regular), and only its first settings_read_capacity bytes: a
// longer file whose lines could still change past them is refused with
// error_too_large. Writing goes through symbolic links and keeps the file's
// mode, owner and hard links; writers of one file take turns, by a lock on it.
constexpr size_t settings_read_capacity = 1 << 20;
constexpr int settings_path_capacity = 4096;
constexpr int error_not_regular = 22, error_too_large = 27;  // EINVAL, EFBIG
void read_settings(const char* path, int line_count);
// The same from the text a replay's recording holds (the reader is the same).
void read_recorded_settings(int line_count);
void write_settings(const char* path, int line_count);
const char* colour_name(int colour);  // a colour option's name: "light green" for 10
extern const char* settings_program;  // the name those lines start with
// Bytes read of a settings file (state.cpp): the prefix, and room for the two
// bytes that test whether what lies beyond it could still matter.
extern char file_bytes[settings_read_capacity + 2];

// The file to use, into path (settings_path_capacity bytes): name in the current
// folder when there is one; else the per-user file, copied there from the
// shipped default when missing: the data folder, found from program_path's
// folder by the way the build configured (../share/zoltrane by default).
// Nothing anywhere ends the program with error_file_not_found. True when it made
// the per-user file now: the player's first start.
bool locate_settings(const char* name, const char* program_path, char* path);
// The mark of a first start in the per-user folder ("solo.first-start"), into
// mark ("" without a folder): made when made is true, and whether it is there;
// first_start_over takes it away, once How to play has been opened.
bool first_start_pending(const char* program_name, bool made, char* mark);
void first_start_over(const char* mark);
// The folder a relative way (such as ../share/zoltrane) leads to from the
// folder of program_path, an absolute path with links resolved, so each ".."
// takes one name off; false when there is none (a relative program_path, a way
// above /, too long a path).
bool shipped_folder(const char* program_path, const char* way, char* folder);
// The places locate_settings looks in, one indented line each, for --help.
void describe_settings_places(const char* name, const char* program_path, char* text, size_t capacity);
