// A program's run from start-up to the settings written back, and the front
// end's program-wide state.
#include "frontend/frontend.h"
#include "frontend/settings.h"

const Program* current_program;
FrameClock frame_clock;
KeyQueue queue_1, queue_2;
int16_t menu_cursor;
uint16_t last_menu_key;

int run_program(const Program& program) {
    current_program = &program;
    frame_clock = FrameClock{};
    console_start();
    if (program.start_up) program.start_up();
    read_settings(program.settings_file, program.settings_lines);
    empty_queue(queue_1);
    empty_queue(queue_2);
    end_flag = false;
    allocate_balls();
    menu_cursor = 0;
    last_menu_key = 0;
    set_mode(mode_menu);
    seed_random(static_cast<uint32_t>(clock_seconds() * 100));
    while (!end_flag) settings_menu();
    write_settings(program.settings_file, program.settings_lines);
    console_stop();
    return 0;
}
