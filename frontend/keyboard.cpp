// The human worms' side of a match: the key queues, frame pacing, the match
// clock, the time limit, the keyboard, pause and help.
#include "navigation/navigation.h"
#include "frontend/frontend.h"

void empty_queue(KeyQueue& queue) {
    queue.back = 0;
    queue.count = 0;
}

void enqueue_command(KeyQueue& queue, Direction code) {
    if (queue.count == key_queue_capacity) {  // the oldest gives way
        queue.back = (queue.back + 1) % key_queue_capacity;
        --queue.count;
    }
    queue.commands[(queue.back + queue.count) % key_queue_capacity] = static_cast<uint8_t>(code);
    ++queue.count;
}

Direction take_command(KeyQueue& queue) {
    if (queue.count == 0) return no_command;
    Direction code = queue.commands[queue.back];
    queue.back = (queue.back + 1) % key_queue_capacity;
    --queue.count;
    return code;
}

KeyQueue& worm_queue(int worm) { return worm == 1 ? queue_1 : queue_2; }
Body& worm_body(int worm) { return worm == 1 ? worm_1 : worm_2; }

// Sleeps to the frame's due time, then reads the clock, so a late frame goes at
// once and an early wake-up sleeps again. Without a frame period there is no
// wait, but one reading still keeps the clock and the time limit true.
void wait_for_frame() {
    FrameClock& clock = frame_clock;
    if (clock.frame_period <= 0) {
        clock.last_reading = clock_seconds();
        return;
    }
    long double due = clock.start_time + clock.frame_count * clock.frame_period;
    do {
        sleep_until(due);
        clock.last_reading = clock_seconds();
    } while (clock.last_reading < due);
}

static int32_t match_seconds() {
    return static_cast<int32_t>(frame_clock.last_reading - frame_clock.start_time);
}

// Columns 16 to 21 as "mmm:ss"; the seconds' leading zero follows the colon,
// so a clock past 999 minutes grows to the right instead of losing its colon.
void draw_match_clock() {
    int32_t t = match_seconds();
    goto_xy(16, 0);
    write_int(t / 60, 3);
    write_char(':');
    int seconds = t % 60;
    write_char(static_cast<uint8_t>('0' + seconds / 10));
    write_char(static_cast<uint8_t>('0' + seconds % 10));
}

void check_time_limit() {
    if (settings.time_limit <= 0) return;
    int32_t limit = static_cast<int32_t>(settings.time_limit) * 60;
    if (frame_clock.last_reading - frame_clock.start_time < limit) return;
    show_game_over();  // the field stays on show until Enter
    end_flag = true;
}

// A key press taken whole, both codes of an extended key.
static void wait_for_key() {
    if (read_key() == key_extended) read_key();
}

// Pause and help move the start of the match by their length, so the clock and
// the frame schedule go on as if they had not happened.
void pause_match() {
    long double first = clock_seconds();
    wait_for_key();
    frame_clock.start_time += clock_seconds() - first;
}

void show_help() {
    long double first = clock_seconds();
    const Program& program = *current_program;
    for (int i = 0; i < program.help_lines; ++i) {
        const HelpLine& line = program.help[i];
        goto_xy(0, line.row);
        write_string(line.text);
        if (line.tail) write_string(line.tail);
    }
    wait_for_key();
    frame_clock.start_time += clock_seconds() - first;
}

static void act_on_key(bool extended, int code) {
    const Program& program = *current_program;
    for (int i = 0; i < program.key_count; ++i) {
        const KeyBinding& key = program.keys[i];
        if (key.extended != extended || key.code != code) continue;
        switch (key.action) {
        case act_enqueue: enqueue_command(worm_queue(key.worm), key.direction); break;
        case act_help: show_help(); break;
        case act_end_match: end_flag = true; break;  // the frame still runs to its end
        case act_pause: pause_match(); break;
        }
        return;
    }
}

void read_match_keys() {
    while (key_available()) {
        int code = read_key();
        bool extended = code == key_extended;
        if (extended) code = read_key();
        act_on_key(extended, code);
    }
}

// The advice keeps a worm out of dead ends; a typed command into a free cell
// overrides it. A command is used up even when its cell is taken.
Direction next_direction(const Body& worm, KeyQueue& queue) {
    CellPos head = worm.segments[0];
    Direction result = worm.direction;
    if (settings.nevtupik) {
        Direction advice = dead_end_advice(arena, head.column, head.row, worm.direction);
        if (advice != no_advice) result = advice;
    }
    Direction command = take_command(queue);
    if (command != no_command && probe_step(command, head.column, head.row).passable) result = command;
    return result;
}

Direction keyboard_controller() {
    frame_clock.frame_count = wrapping_sum(frame_clock.frame_count, 1);
    wait_for_frame();
    draw_match_clock();
    check_time_limit();
    read_match_keys();
    int worm = current_program->paced_worm;
    return next_direction(worm_body(worm), worm_queue(worm));
}

Direction queue_controller() {
    int worm = 3 - current_program->paced_worm;
    return next_direction(worm_body(worm), worm_queue(worm));
}
