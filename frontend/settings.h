// The settings file of both programs: one integer a line, read at start-up
// into the program-wide `settings` and written back at a normal end.
#pragma once
#include <cstddef>
#include <cstdint>
#include "engine/engine.h"

constexpr int solo_settings_lines = 15, duel_settings_lines = 14;  // duel has no tree_depth
constexpr int error_file_not_found = 2, error_invalid_numeric = 106;

// One token, nothing around it: an optional "+" or "-" and decimal digits, or "$"
// and hexadecimal digits giving a 32-bit pattern ("$FFFFFFFF" is -1). False for
// anything else and for a number that does not fit in 32 bits.
bool parse_integer(const char* text, int length, int32_t& value);

// Reads line_count values (at most 15) from bytes, never past size. Fields
// without a line, and every value after the end of the text or character 26,
// are 0. Returns 0, or error_invalid_numeric with out left untouched.
int parse_settings(const char* bytes, size_t size, int line_count, Settings& out);

// Keeps the counts the engine sizes arrays and loops by within what it can hold.
void clamp_settings(Settings& s);

constexpr int max_settings_lines = 15;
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
// mode, owner and hard links.
constexpr size_t settings_read_capacity = 1 << 20;
constexpr int settings_path_capacity = 4096;
constexpr int error_not_regular = 22, error_too_large = 27;  // EINVAL, EFBIG
void read_settings(const char* path, int line_count);
void write_settings(const char* path, int line_count);
extern const char* settings_program;  // the name those lines start with

// The file to use, into path (settings_path_capacity bytes): name in the current
// folder when there is one; else the per-user file, copied there from the
// shipped default (share/zoltrane above program_path's folder) when missing.
// Nothing anywhere ends the program with error_file_not_found.
void locate_settings(const char* name, const char* program_path, char* path);
// The places locate_settings looks in, one indented line each, for --help.
void describe_settings_places(const char* name, const char* program_path, char* text, size_t capacity);
