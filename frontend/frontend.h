// The front end shared by solo and duel: lifecycle, settings menu, keyboard
// controller with frame pacing, pause and help. What differs is a Program record.
#pragma once
#include <cstddef>
#include <cstdint>
#include "engine/engine.h"

// The help screens' support line: this, then the status line's web_address.
constexpr char support_text[] = "техническая поддержка: ";

constexpr char menu_title[] = "turbo Zoltrane v1.01";
constexpr char menu_credits[] = "a game of worms and balls";

// Frame pacing: frame k of a match is due at start_time + k * frame_period.
struct FrameClock {
    long double frame_period;  // seconds, 1 / speed; 0 until the first match
    int32_t frame_count;       // wraps as a two's complement sum, never overflows
    long double start_time;    // moved later by every pause and help display
    long double last_reading;
};

// Direction commands typed ahead, oldest at back; a full queue drops its oldest.
constexpr int key_queue_capacity = 255;
struct KeyQueue {
    uint8_t commands[key_queue_capacity];
    int16_t back;   // slot of the oldest command
    int16_t count;
};
constexpr Direction no_command = -1;  // what take_command gives for an empty queue

enum KeyAction : uint8_t { act_enqueue, act_help, act_end_match, act_pause };

// One entry of a program's key map, matched against a key as read in a match.
struct KeyBinding {
    bool extended;       // the second code of a 0-prefixed key
    uint8_t code;
    KeyAction action;
    int8_t worm;         // 1 or 2: whose queue an act_enqueue feeds
    Direction direction;
};

struct HelpLine {
    int16_t row;  // screen row; the rows between lines keep what they showed
    const char* text;
    const char* tail;  // written right after text; may be null
};

// Everything in which solo and duel differ.
struct Program {
    const char* settings_file;
    int settings_lines;        // its menu shows the options on these lines
    const HelpLine* help;
    int help_lines;
    const char* help_below;    // said below the match while the help is up: the keys of our own
    const HelpLine* guide;     // its rows of How to play, beside those both share (see how_to_play.cpp)
    int guide_lines;
    const KeyBinding* keys;    // its own, beside those both share (keyboard.cpp)
    int key_count;
    Controller controller_1, controller_2;
    int8_t paced_worm;         // the worm whose controller keeps time and reads keys
    const char* worm_names[2];  // who won, as game over says it; null: the worm's colour
    void (*start_up)();        // before the settings are read; may be null
    const char* name;          // as the player types it, and in every message
    const char* version;
    const char* about;         // --help: what the program is and its keys, lines ending in "\n"
    // The program's own options, or null: how many arguments from argv[i] on
    // are one of them (0: none of its own, -1: its own but wrong, with what is
    // wrong in why, own_option_reason_capacity bytes), and their words in the
    // usage (null: none).
    int (*own_option)(int argc, char** argv, int i, char* why);
    const char* own_usage;
    // What the match title and --info add of the program's own options
    // ("level 4"), or null: nothing.
    const char* (*own_title)();
};
constexpr int own_option_reason_capacity = 160;

// How late the frames of a match were released: those later than a tenth of
// a frame, and the latest, in seconds.
struct FrameLateness {
    int32_t late;
    long double latest;
};

// Front-end state, one instance each for the whole run, defined in state.cpp.
extern const Program* current_program;  // the record of the program running, set at its start
extern FrameClock frame_clock;          // the match's schedule, set as each match starts
extern KeyQueue queue_1, queue_2;       // worm 1's and worm 2's typed-ahead commands; kept between matches
extern int16_t menu_cursor;             // the menu item selected; kept between passes and matches
extern uint16_t last_menu_key;          // the key the latest menu pass read, its second code if extended
extern int64_t frames_played;           // frames of the matches ended so far in this run
extern int32_t matches_played;          // matches begun in this run
extern int (*search_depth)();           // the depth the computer's search has reached; null: the tree depth
extern FrameLateness frame_lateness;    // of the match under way, for what --info says
// A player's first start (the per-user settings file was made then) until How to
// play is opened: the menu says that F1 explains the game. Remembered across runs
// by a mark beside the settings file, named here; the settings file is never touched.
extern bool first_start_hint;
extern char first_start_mark[];         // settings_path_capacity bytes; "" for none
extern bool info_only;                  // --info: the recording is read through, nothing is shown
// The program's own options as the command line gave them, words apart by
// spaces: a recording keeps them, so that its replay plays the same computer.
extern char own_options[];              // journal_options_capacity bytes
// The search that the title says is taking its time: known by its frame.
struct ThinkingShown {
    int32_t frame;
    long double frame_start, began;  // the frame's start; when the search began, on display_seconds
};
extern ThinkingShown thinking_shown;
extern int search_keys[];               // search_keys_capacity codes: the keys a listening search looks at

// Key queue.
void empty_queue(KeyQueue& queue);
void enqueue_command(KeyQueue& queue, Direction code);
Direction take_command(KeyQueue& queue);  // oldest first; no_command when empty
KeyQueue& worm_queue(int worm);
Body& worm_body(int worm);

// Keyboard controller and what it does inside a frame.
void wait_for_frame();
void draw_match_clock();
void check_time_limit();
void read_match_keys();
void wait_for_key();  // a key press taken whole, both codes of an extended key
void pause_match();
void show_help();
Direction next_direction(const Body& worm, KeyQueue& queue);
Direction keyboard_controller();  // the paced worm's controller
Direction queue_controller();     // the other worm's, from its queue only
// The computer's search calls this now and then: it shows the field and takes
// in keys without waiting, and answers true when the keys typed so far end the
// match; the search, given up, then reads them (read_match_keys) as the frame
// would have. Other keys stay where they are for the frame.
constexpr int search_keys_capacity = typed_ahead_capacity;  // all that a terminal keeps, so an F10 is seen
bool listen_during_search();

// How to play (how_to_play.cpp): its page from the menu's F1, until any key.
void show_how_to_play();
int draw_guide();  // on a page of mode_guide; returns the widest row's columns, past the page too
// The words of game over, for the title and the row below the match:
// "game over, you won 50 :: 12, Enter".
void game_over_words(char* text, int capacity);
void say_game_over(bool waiting);  // the engine's announce_game_over: the title and the row below

// Settings menu: "Start!!!!", "Quit!!!!!", then the options of the program's file.
int menu_item_count(int settings_lines);
void draw_number_item(int index, const char* label, int32_t value);
void draw_color_item(int index, const char* label, uint16_t color);
void draw_cursor();
void start_match();
void settings_menu();

// The command line, start-up, menu loop, writing the settings back; returns
// the exit code. Without a command line (argv null, as the unit tests run it)
// the settings file is looked for in the current folder only.
constexpr int exit_usage = 64;  // a command line the program does not take
// The window title: the program's name and what it is doing ("solo: menu").
void show_program_title(const char* state);
// The program's own options as words apart by spaces, taken as the command
// line takes them (a recording's, or a test's); false for one it does not take,
// with what is wrong in why (own_option_reason_capacity bytes).
bool take_program_options(const Program& program, const char* options, char* why);
void show_match_title();  // "solo: match 1:23, 3 :: 5", and the record's own_title
int run_program(const Program& program, int argc = 0, char** argv = nullptr);

// What a replay says of itself (recording_info.cpp): its figures so far for the
// closing line, and for --info the recording's first lines, its settings as the
// menu shows them and each match's end as it comes.
void describe_replayed_run(char* text, size_t capacity);
void describe_recording_start(const Program& program, const char* path);
void describe_recorded_settings(const Program& program);
void match_ended();
