// libFuzzer target: the settings parser, the number rule and the start-up path
// through a real file (read, clamp, write, read again) on arbitrary bytes, with
// the properties that must hold whatever the file holds.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "scripted/scripted.h"
#include "frontend/settings.h"

static void check(bool holds) {
    if (!holds) std::abort();
}

// Every option on the first line_count lines holds the same in both.
static bool same_on_lines(const Settings& a, const Settings& b, int line_count) {
    for (const Option& option : option_table)
        if (option.line <= line_count && held_value(a, option) != held_value(b, option)) return false;
    return true;
}

static bool same_settings(const Settings& a, const Settings& b) {
    return same_on_lines(a, b, max_settings_lines);
}

// One folder for the whole run, in memory where the system offers it, so that
// the writer's sync costs little.
static std::string settings_path() {
    static std::string path;
    if (!path.empty()) return path;
    const char* env_dir = std::getenv("TMPDIR");
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : env_dir && *env_dir ? env_dir : "/tmp";
    std::string folder = base + "/settings_fuzz.XXXXXX";
    check(mkdtemp(&folder[0]) != nullptr);
    static std::string made;
    made = folder;
    std::atexit([] {
        unlink((made + "/settings").c_str());
        rmdir(made.c_str());
    });
    path = folder + "/settings";
    return path;
}

static std::string file_text(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    check(file != nullptr);
    char chunk[512];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return text;
}

static void put_file(const std::string& path, const char* bytes, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(bytes, 1, size, file) == size);
    check(std::fclose(file) == 0);
}

// The file as a player left it: it is refused as the parser refuses it, or read
// as the parser and the clamp make it; written back it is in its normal form, and
// reading and writing that again changes nothing.
static void start_up_round_trip(const char* bytes, size_t size, int lines, int parse_code, const Settings& parsed) {
    const std::string path = settings_path();
    put_file(path, bytes, size);
    try {
        read_settings(path.c_str(), lines);
    } catch (const FatalExit& refused) {
        check(parse_code != 0 && refused.code == parse_code);
        return;
    }
    check(parse_code == 0);
    Settings expected = parsed;
    clamp_settings(expected);
    check(same_settings(settings, expected));

    write_settings(path.c_str(), lines);
    const std::string written = file_text(path);
    char normal[settings_text_capacity];
    const int length = format_settings(settings, lines, normal);
    check(written == std::string(normal, size_t(length)));

    const Settings first = settings;
    settings = Settings{};
    read_settings(path.c_str(), lines);
    check(same_settings(settings, first));
    write_settings(path.c_str(), lines);
    check(file_text(path) == written);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);

    Settings solo{}, duel{};
    int solo_code = parse_settings(bytes, size, solo_settings_lines, solo);
    int duel_code = parse_settings(bytes, size, duel_settings_lines, duel);
    check(solo_code == 0 || solo_code == error_invalid_numeric);
    check(duel_code == 0 || duel_code == error_invalid_numeric);
    // The duel file is the solo file without its last line.
    if (solo_code == 0) check(duel_code == 0 && same_on_lines(solo, duel, duel_settings_lines));
    if (duel_code == 0) check(duel.tree_depth == 0);
    start_up_round_trip(bytes, size, solo_settings_lines, solo_code, solo);
    start_up_round_trip(bytes, size, duel_settings_lines, duel_code, duel);
    if (solo_code == 0) {
        clamp_settings(solo);
        check(solo.balls_amount >= 0 && solo.balls_amount <= ball_capacity);
        check(solo.wall_length <= max_wall_length);
        check(solo.tree_depth >= 0 && solo.tree_depth <= max_tree_depth);
        check(solo.speed >= min_speed && solo.speed <= max_speed);
    }

    int32_t value = 0;
    if (size > 0 && size < 64 && parse_integer(bytes, int(size), value) && bytes[0] != '$') {
        // A decimal token means what the C library makes of it.
        char text[64];
        std::memcpy(text, bytes, size);
        text[size] = 0;
        char* end = nullptr;
        long long expected = std::strtoll(text, &end, 10);
        check(end == text + size && expected == value);
    } else if (size >= 64 && size <= INT_MAX) {
        parse_integer(bytes, int(size), value);
    }
    return 0;
}
