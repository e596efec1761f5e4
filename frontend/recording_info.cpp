// What a replay says of itself: the closing line's figures, and --info, which
// plays a recording through without a terminal and prints what it holds.
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include "journal/journal.h"
#include "frontend/frontend.h"
#include "frontend/settings.h"

// A match's frames join frames_played only once run_match has returned, so during a match the
// clock's own count is added: after matches of 300 and 200 frames, frame 50 of a third gives 550.
static int64_t frames_so_far() {
    return frames_played + (current_mode() == mode_match ? frame_clock.frame_count : 0);
}

void describe_replayed_run(char* text, size_t capacity) {
    int64_t frames = frames_so_far();
    std::snprintf(text, capacity, "%lld frame%s, %d match%s, scores %d : %d", static_cast<long long>(frames),
                  frames == 1 ? "" : "s", int(matches_played), matches_played == 1 ? "" : "es", int(score_1),
                  int(score_2));
}

// Runs once the recording is open and its options are taken, but before start_program reads the
// settings, so here it can only tell whether any were recorded.
void describe_recording_start(const Program& program, const char* path) {
    struct stat info;
    // A failed stat does not stop the description; the size is then printed as -1.
    long long size = stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
    const char* options = replay_options();
    std::printf("%s: a recording of %s (this is %s %s), format %d, %lld bytes\n", path, replay_made_by(),
                program.name, program.version, replay_format(), size);
    if (options[0]) std::printf("options: %s\n", options);
    if (program.own_title && program.own_title()[0]) std::printf("computer: %s\n", program.own_title());
    size_t length = 0;
    bool present = false;
    replay_settings_text(length, present);
    if (!present) std::printf("settings: none (the run ended before it read a settings file)\n");
}

// As the menu shows them: a colour by its number, a switch TRUE or FALSE.
void describe_recorded_settings(const Program& program) {
    // Only the text's length is taken from here; the values below come from settings, so
    // read_recorded_settings must have run first.
    size_t length = 0;
    bool present = false;
    replay_settings_text(length, present);
    std::printf("settings (%zu bytes of text):\n", length);
    for (int i = 0; i < options_in_file(program.settings_lines); ++i) {
        const Option& option = option_table[i];
        int32_t value = file_number(settings, option);
        if (option.kind == option_switch) std::printf("  %s %s\n", option.label, value ? "TRUE" : "FALSE");
        else std::printf("  %s%d\n", option.label, int(value));
    }
}

// start_match calls this after each match, before the next one resets frame_clock and
// frame_lateness, so both still hold the figures of the match just ended.
void match_ended() {
    if (!replay_headless) return;
    std::printf("match %d: %d frame%s, scores %d : %d\n", int(matches_played), int(frame_clock.frame_count),
                frame_clock.frame_count == 1 ? "" : "s", int(score_1), int(score_2));
    std::printf("  frames late by more than a tenth of a frame: %d, the latest by %.1f ms\n",
                int(frame_lateness.late), static_cast<double>(frame_lateness.latest * 1000));
    // Unlike the lateness above, these figures cover the run so far. The longest is divided by
    // 1000 for printing: 2500 shows as 2.5 ms.
    long searches = 0;
    uint32_t longest = 0;
    replay_decision_times(searches, longest);
    if (searches > 0)
        std::printf("  the computer's searches so far: %ld, the longest %.1f ms\n", searches, longest / 1000.0);
}
