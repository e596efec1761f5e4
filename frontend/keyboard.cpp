// The human worms' side of a match: the key queues, frame pacing, the match
// clock, the time limit, the keyboard, pause and help.
#include <cstdio>
#include "navigation/navigation.h"
#include "frontend/frontend.h"
#include "frontend/settings.h"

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
// once and an early wake-up sleeps again.
void wait_for_frame() {
    FrameClock& clock = frame_clock;
    long double due = clock.start_time + clock.frame_count * clock.frame_period;
    do {
        sleep_until(due);
        clock.last_reading = clock_seconds();
    } while (clock.last_reading < due);
    const long double late = clock.last_reading - due;
    if (late > clock.frame_period / 10) ++frame_lateness.late;
    if (late > frame_lateness.latest) frame_lateness.latest = late;
}

static int32_t match_seconds() {
    return static_cast<int32_t>(frame_clock.last_reading - frame_clock.start_time);
}

constexpr int minutes_width = 3, seconds_a_minute = 60;  // the clock at clock_column of the status row

// Columns 16 to 21 as "mmm:ss"; the seconds' leading zero follows the colon,
// so a clock past 999 minutes grows to the right instead of losing its colon.
void draw_match_clock() {
    int32_t t = match_seconds();
    goto_xy(clock_column, status_row);
    write_int(t / seconds_a_minute, minutes_width);
    write_char(':');
    int seconds = t % seconds_a_minute;
    write_char(static_cast<uint8_t>('0' + seconds / 10));
    write_char(static_cast<uint8_t>('0' + seconds % 10));
}

void check_time_limit() {
    if (settings.time_limit <= 0) return;
    int32_t limit = static_cast<int32_t>(settings.time_limit) * seconds_a_minute;
    if (frame_clock.last_reading - frame_clock.start_time < limit) return;
    show_game_over();  // the field stays on show until Enter
    end_flag = true;
}

void show_match_title() {
    int32_t t = match_seconds();
    char state[title_capacity];
    const char* own = current_program && current_program->own_title ? current_program->own_title() : "";
    std::snprintf(state, sizeof state, "match %ld:%02d, %ld :: %ld%s%s", static_cast<long>(t / seconds_a_minute),
                  static_cast<int>(t % seconds_a_minute), static_cast<long>(score_1), static_cast<long>(score_2),
                  own[0] ? ", " : "", own);
    show_program_title(state);
}

void wait_for_key() {
    if (read_key() == key_extended) read_key();
}

// Pause and help move the start of the match by their length, so the clock and
// the frame schedule go on as if they had not happened. What they are is said
// beside the page: in the title, and below the match where there is room.
void pause_match() {
    long double first = clock_seconds();
    show_program_title("paused");
    show_below("paused");
    wait_for_key();
    frame_clock.start_time += clock_seconds() - first;
    show_below("");
    show_match_title();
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
    show_program_title("help");
    show_below(program.help_below);
    wait_for_key();
    frame_clock.start_time += clock_seconds() - first;
    show_below("");
    show_match_title();
}

// The winner's score first, as "you won 50 :: 12" says it.
void game_over_words(char* text, int capacity) {
    const Program& program = *current_program;
    const char* names[2];
    for (int worm = 0; worm < 2; ++worm) {
        names[worm] = program.worm_names[worm];
        if (!names[worm]) {
            int colour = (worm == 0 ? settings.worm1_color : settings.worm2_color) >> 8 & 15;
            bool alike = (settings.worm1_color >> 8 & 15) == (settings.worm2_color >> 8 & 15);
            names[worm] = alike ? (worm == 0 ? "worm 1" : "worm 2") : colour_name(colour);
        }
    }
    long first = score_1, second = score_2;
    if (score_1 == score_2) {
        std::snprintf(text, size_t(capacity), "game over, a draw %ld :: %ld, Enter", first, second);
        return;
    }
    bool first_won = score_1 > score_2;
    std::snprintf(text, size_t(capacity), "game over, %s won %ld :: %ld, Enter", names[first_won ? 0 : 1],
                  first_won ? first : second, first_won ? second : first);
}

void say_game_over(bool waiting) {
    char words[title_capacity];
    game_over_words(words, sizeof words);
    if (waiting) show_program_title(words);
    show_below(waiting ? words : "");
}

// The keys both programs share: worm 2 on the arrows, F1 help, F10 ends the
// match, space pauses, and ours beside the original's, p.
static const KeyBinding shared_keys[] = {
    {true, key_up, act_enqueue, 2, dir_up},
    {true, key_right, act_enqueue, 2, dir_right},
    {true, key_down, act_enqueue, 2, dir_down},
    {true, key_left, act_enqueue, 2, dir_left},
    {true, key_f1, act_help, 0, 0},
    {true, key_f10, act_end_match, 0, 0},
    {false, ' ', act_pause, 0, 0},
    {false, 'p', act_pause, 0, 0},
    {false, 'P', act_pause, 0, 0},
};

static const KeyBinding* binding_in(const KeyBinding* keys, int count, bool extended, int code) {
    for (int i = 0; i < count; ++i)
        if (keys[i].extended == extended && keys[i].code == code) return &keys[i];
    return nullptr;
}

static const KeyBinding* binding_of(bool extended, int code) {
    const Program& program = *current_program;
    const KeyBinding* own = binding_in(program.keys, program.key_count, extended, code);
    return own ? own : binding_in(shared_keys, sizeof shared_keys / sizeof shared_keys[0], extended, code);
}

static void act_on_key(bool extended, int code) {
    const KeyBinding* key = binding_of(extended, code);
    if (!key) return;
    switch (key->action) {
    case act_enqueue: enqueue_command(worm_queue(key->worm), key->direction); break;
    case act_help: show_help(); break;
    case act_end_match: end_flag = true; break;  // the frame still runs to its end
    case act_pause: pause_match(); break;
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

// Whether the keys typed ahead, read in order as the frame will read them, end
// the match. Pause and help take the whole key after them as theirs, so an F10
// behind a pause only ends the pause.
static bool typed_keys_end_match(const int* codes, int count) {
    bool waiting_for_key = false;  // a pause or help that the next key ends
    for (int i = 0; i < count; ++i) {
        bool extended = codes[i] == key_extended;
        if (extended && ++i == count) return false;  // the second code is still to come
        if (waiting_for_key) {
            waiting_for_key = false;
            continue;
        }
        const KeyBinding* key = binding_of(extended, codes[i]);
        if (!key) continue;
        if (key->action == act_end_match) return true;
        if (key->action == act_pause || key->action == act_help) waiting_for_key = true;
    }
    return false;
}

// A search that takes its time says so in the window title. A search is
// known by its frame: a new frame or a new match is a new search.
constexpr long double thinking_shown_after = 0.5L;  // seconds

static void show_thinking() {
    ThinkingShown& t = thinking_shown;
    if (t.frame != frame_clock.frame_count || t.frame_start != frame_clock.start_time) {
        t.frame = frame_clock.frame_count;
        t.frame_start = frame_clock.start_time;
        t.began = display_seconds();
    } else if (display_seconds() - t.began >= thinking_shown_after) {
        int depth = search_depth ? search_depth() : searched_tree_depth();
        char state[title_capacity];
        std::snprintf(state, sizeof state, "computer thinking (depth %d)", depth);
        show_program_title(state);
    }
}

bool listen_during_search() {
    show_thinking();
    listen_keys();
    return typed_keys_end_match(search_keys, waiting_keys(search_keys, search_keys_capacity));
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

// The title says what the page shows while the frame waits: the clock as last
// drawn, the scores as the last frame left them.
Direction keyboard_controller() {
    frame_clock.frame_count = wrapping_sum(frame_clock.frame_count, 1);
    show_match_title();
    wait_for_frame();
    draw_match_clock();
    show_match_title();
    check_time_limit();
    read_match_keys();
    int worm = current_program->paced_worm;
    return next_direction(worm_body(worm), worm_queue(worm));
}

Direction queue_controller() {
    int worm = current_program->paced_worm == 1 ? 2 : 1;
    return next_direction(worm_body(worm), worm_queue(worm));
}
