// The front end's program-wide state, in one place, and the title that says
// what the program is doing.
#include <cstdio>
#include "journal/journal.h"
#include "frontend/frontend.h"
#include "frontend/settings.h"

const Program* current_program;
int (*search_depth)();
FrameLateness frame_lateness;
FrameClock frame_clock;
KeyQueue queue_1, queue_2;
int16_t menu_cursor;
uint16_t last_menu_key;
int64_t frames_played;
int32_t matches_played;
bool first_start_hint;
char first_start_mark[settings_path_capacity];
bool info_only;
char own_options[journal_options_capacity];
ThinkingShown thinking_shown = {-1, -1, 0};
int search_keys[search_keys_capacity];

const char* settings_program = "zoltrane";
char file_bytes[settings_read_capacity + 2];

void show_program_title(const char* state) {
    char title[title_capacity];
    std::snprintf(title, sizeof title, "%s: %s", current_program->name, state);
    show_title(title);
}
