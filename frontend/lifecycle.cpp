// A program's run from its command line and start-up to the settings written
// back.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "journal/journal.h"
#include "frontend/frontend.h"
#include "frontend/settings.h"


// The program's own file as the kernel knows it, or null: where the shipped
// default settings are found from.
static const char* own_path(char* path, size_t capacity) {
    ssize_t length = readlink("/proc/self/exe", path, capacity - 1);
    if (length <= 0) return nullptr;
    path[length] = 0;
    return path;
}

static void print_usage(const Program& program, FILE* out) {
    std::fprintf(out,
                 "Usage: %s [--settings FILE]\n"
                 "       %s --record FILE [--settings FILE]\n"
                 "       %s --replay FILE | --info FILE | --check FILE\n"
                 "       %s -h | --help | -V | --version\n"
                 "       (each way to play also takes [--view auto|compact|full])\n",
                 program.name, program.name, program.name, program.name);
    if (program.own_usage) std::fprintf(out, "       (and each way to play takes %s)\n", program.own_usage);
}

static void print_help(const Program& program) {
    char self[settings_path_capacity], places[4 * settings_path_capacity];
    describe_settings_places(program.settings_file, own_path(self, sizeof self), places, sizeof places);
    print_usage(program, stdout);
    std::printf("\n%s\n"
                "Settings are read from the first of these that exists and written back there:\n"
                "%s"
                "--settings FILE reads FILE and writes it back instead.\n"
                "--record FILE plays as always and keeps the run in FILE; --replay FILE shows it\n"
                "again (space pauses, + and - change the pace, q or F10 leaves); --info FILE\n"
                "says what it holds without a terminal; --check FILE does so making every\n"
                "search of the computer again, and says where one chose otherwise (exit 65).\n"
                "--view chooses how a match is drawn: auto (the default) draws it in 80 x 50,\n"
                "or compact in a terminal of 80 x 26 to 80 x 49 (the status line, then two\n"
                "field rows to a text row in half blocks); compact always draws it so; full\n"
                "never does.\n",
                program.about, places);
}

constexpr int play = -1;

// The value of "--name FILE" or "--name=FILE" at argv[i] (i moves past it), or null.
static const char* option_value(const char* name, int argc, char** argv, int& i) {
    size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) return nullptr;
    if (argv[i][length] == '=') return argv[i] + length + 1;
    if (argv[i][length] == 0 && i + 1 < argc) return argv[++i];
    return nullptr;
}


static bool keep_own_words(char** words, int count) {
    for (int w = 0; w < count; ++w) {
        size_t used = std::strlen(own_options);
        int n = std::snprintf(own_options + used, journal_options_capacity - used, "%s%s", used ? " " : "", words[w]);
        if (n < 0 || size_t(n) >= journal_options_capacity - used) return false;
    }
    return true;
}

static bool choose_view(const char* name) {
    static const struct {
        const char* name;
        MatchView view;
    } views[] = {{"auto", view_auto}, {"compact", view_compact}, {"full", view_full}};
    for (const auto& v : views)
        if (std::strcmp(name, v.name) == 0) {
            set_view(v.view);
            return true;
        }
    return false;
}

// A command line refused: the reason, then the usage; the exit code.
__attribute__((format(printf, 2, 3))) static int refuse(const Program& program, const char* format, ...) {
    std::fprintf(stderr, "%s: ", program.name);
    va_list values;
    va_start(values, format);
    std::vfprintf(stderr, format, values);
    va_end(values);
    std::fputc('\n', stderr);
    print_usage(program, stderr);
    return exit_usage;
}

// --record, --replay, --info or --check FILE at argv[i] (i moves past it): the
// first names the recording (journal_path, replay) and answers true; a later one
// is left to take_option, as is any other option. named: --record or --replay.
static bool take_journal_option(int argc, char** argv, int& i, const char*& journal_path, bool& replay,
                                bool& named) {
    const char* recording = option_value("--record", argc, argv, i);
    const char* replayed = recording ? nullptr : option_value("--replay", argc, argv, i);
    const char* described = recording || replayed ? nullptr : option_value("--info", argc, argv, i);
    const char* checked = recording || replayed || described ? nullptr : option_value("--check", argc, argv, i);
    if (checked) described = checked;
    named = recording || replayed;
    if (described && !journal_path && described[0]) {
        journal_path = described;
        replay = info_only = true;
        replay_decides_again = checked != nullptr;
        return true;
    }
    if ((recording || replayed) && !journal_path && (recording ? recording : replayed)[0]) {
        journal_path = recording ? recording : replayed;
        replay = replayed != nullptr;
        return true;
    }
    return false;
}

// The option arg, whose value (if any) may stand at argv[i] (i moves past what
// it takes), that names no recording: play, or the exit code to end with at once.
static int take_option(const Program& program, const char* arg, int argc, char** argv, int& i, char* settings_path,
                       bool journal) {
    char why[own_option_reason_capacity] = "";
    const int own = program.own_option ? program.own_option(argc, argv, i, why) : 0;
    if (own > 0 && !keep_own_words(argv + i, own)) {
        std::fprintf(stderr, "%s: too long an option: %s\n", program.name, arg);
        return exit_usage;
    }
    if (own > 0) {
        i += own - 1;
        return play;
    }
    if (own < 0) return refuse(program, "%s", why);
    const char* view = journal ? nullptr : option_value("--view", argc, argv, i);
    if (view && !choose_view(view)) return refuse(program, "--view takes auto, compact or full, not \"%s\"", view);
    if (view) return play;
    const char* file = nullptr;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        print_help(program);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0) {
        std::printf("%s (Zoltrane) %s\n", program.name, program.version);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (std::strcmp(arg, "--settings") == 0 && i + 1 < argc) {
        file = argv[++i];
    } else if (std::strncmp(arg, "--settings=", 11) == 0) {
        file = arg + 11;
    }
    if (!file || !file[0] || std::strlen(file) >= size_t(settings_path_capacity))
        return refuse(program, "unknown or incomplete option: %s", arg);
    std::snprintf(settings_path, settings_path_capacity, "%s", file);
    return play;
}

// What the command line asks for: play (settings_path set by --settings, else
// left empty; journal_path set by --record or --replay, as replay says), or the
// exit code to end with at once.
static int read_command_line(const Program& program, int argc, char** argv, char* settings_path,
                             const char*& journal_path, bool& replay) {
    settings_path[0] = 0;
    journal_path = nullptr;
    own_options[0] = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool named = false;
        if (take_journal_option(argc, argv, i, journal_path, replay, named)) continue;
        int code = take_option(program, arg, argc, argv, i, settings_path, named);
        if (code != play) return code;
    }
    if (info_only && (settings_path[0] || !replay))
        return refuse(program, "--info describes one recording and takes no other option");
    if (journal_path && replay && settings_path[0])
        return refuse(program, "--replay plays with the recorded settings, never --settings");
    if (journal_path && replay && own_options[0])
        return refuse(program, "a replay plays with the options it was recorded with, never %s", own_options);
    return play;
}

bool take_program_options(const Program& program, const char* options, char* why) {
    char words[journal_options_capacity];
    std::snprintf(words, sizeof words, "%s", options);
    char* argv[journal_options_capacity / 2 + 2] = {const_cast<char*>(program.name)};
    int argc = 1;
    for (char* word = std::strtok(words, " "); word; word = std::strtok(nullptr, " ")) argv[argc++] = word;
    for (int i = 1; i < argc; ++i) {
        int own = program.own_option ? program.own_option(argc, argv, i, why) : 0;
        if (own == 0) std::snprintf(why, own_option_reason_capacity, "%.80s is no option of %s", argv[i], program.name);
        if (own <= 0) return false;
        i += own - 1;
    }
    return true;
}

// The replayed run has ended as how says: the recording must end there too.
// The closing line is the program's, not the unit tests' (they run it without
// a command line and read replay_verdict).
static int end_replay(const char* how, bool said) {
    char message[journal_reason_capacity];
    int code = replay_ended(how, message);
    console_stop();
    if (said) std::fprintf(replay_headless ? stdout : stderr, "%s\n", message);
    return code;
}

// The settings file to play with, into path unless the command line named it,
// and whether this is a player's first start. A replay never reads or writes
// a file of the player's, the first start's mark included.
static void find_settings(const Program& program, bool from_command_line, char* path) {
    bool made = false;
    if (replaying()) {
        describe_replay = describe_replayed_run;  // the recorded text is read: no file of the player's counts
    } else if (!path[0] && from_command_line) {
        char self[settings_path_capacity];
        made = locate_settings(program.settings_file, own_path(self, sizeof self), path);
    } else if (!path[0]) {
        std::snprintf(path, settings_path_capacity, "%s", program.settings_file);
    }
    first_start_mark[0] = 0;
    first_start_hint = from_command_line && !replaying() && first_start_pending(program.name, made, first_start_mark);
}


// The field's letters, and the ways out a terminal too small for the page takes:
// of the menu (Escape leaves a question, F10 quits), of a match (Enter ends line
// input, F10 twice a pause or help and the match, else F10 once) and of How to
// play (any key).
static void hand_down_to_console() {
    const char letters[] = {char(char_hard_sign), 0};
    set_field_letters(letters);
    set_way_out(mode_menu, {"Zoltrane", "q or F10 quits.", "qQ", key_f10,
                            {{key_escape, key_extended, key_f10}, 3}, {{key_extended, key_f10}, 2}, {{key_extended, key_f10}, 2}});
    set_way_out(mode_match, {"Zoltrane", "F10 or q goes back to the menu.", "qQ", key_f10, {{key_enter}, 1},
                             {{key_extended, key_f10, key_extended, key_f10}, 4}, {{key_extended, key_f10}, 2}});
    set_way_out(mode_guide, {"How to play", "Any key goes back to the menu.", "", 0, {}, {}, {}});
}

// Opens the recording to replay (its options taken) or to make, finds the
// settings file into path and sees that the run can have its console: play, or
// the exit code to end with at once.
static int prepare_run(const Program& program, bool from_command_line, char* path, const char* journal_path,
                       bool replay) {
    // A recording that cannot be replayed is refused first, terminal or not; one
    // to be made is only created once the run can start, never over its settings.
    char why[journal_reason_capacity];
    if (journal_path && replay && !open_replay(journal_path, program.name, program.version, why)) {
        std::fprintf(stderr, "%s: %s\n", program.name, why);
        return exit_replay_differs;
    }
    char wrong_option[own_option_reason_capacity] = "";
    if (journal_path && replay && !take_program_options(program, replay_options(), wrong_option)) {
        std::fprintf(stderr, "%s: %s: the recording is refused at line %d (the program's options): %s\n",
                     program.name, journal_path, replay_options_line(), wrong_option);
        close_replay();
        return exit_replay_differs;
    }
    if (info_only) {
        replay_headless = true;  // no terminal is needed, nor taken
        describe_recording_start(program, journal_path);
    } else if (const char* reason = console_missing()) {
        std::fprintf(stderr, "%s: %s\n", program.name, reason);
        return 1;
    }
    // The settings file is only known for sure once found (which may copy the
    // defaults); the one in the current folder is the likely one.
    const char* likely_settings = path[0] || !from_command_line ? path : program.settings_file;
    if (journal_path && !replay &&
        !open_recording(journal_path, program.name, program.version, likely_settings, why, own_options)) {
        std::fprintf(stderr, "%s: %s\n", program.name, why);
        return 1;
    }
    find_settings(program, from_command_line, path);
    if (journal_path && !replay && !recording_apart_from(path, why)) {
        std::fprintf(stderr, "%s: %s\n", program.name, why);
        return 1;
    }
    return play;
}

// The program starts: the console is taken, the settings read, the menu's page set.
static void start_program(const Program& program, const char* path) {
    announce_game_over = say_game_over;
    frame_clock = FrameClock{};
    frames_played = 0;
    matches_played = 0;
    console_start();
    hand_down_to_console();
    show_program_title("menu");
    if (program.start_up) program.start_up();
    if (replaying()) read_recorded_settings(program.settings_lines);
    else read_settings(path, program.settings_lines);
    if (info_only) describe_recorded_settings(program);
    empty_queue(queue_1);
    empty_queue(queue_2);
    end_flag = false;
    allocate_balls();
    menu_cursor = 0;
    last_menu_key = 0;
    set_mode(mode_menu);
    seed_random(static_cast<uint32_t>(clock_seconds() * 100));
}

int run_program(const Program& program, int argc, char** argv) {
    current_program = &program;
    settings_program = program.name;
    char path[settings_path_capacity];
    const char* journal_path = nullptr;
    bool replay = false;
    if (argv) {
        int code = read_command_line(program, argc, argv, path, journal_path, replay);
        if (code != play) return code;
    } else {
        path[0] = 0;
        // A run without a command line (the tests') replays what it was recorded with too.
        char wrong_option[own_option_reason_capacity] = "";
        if (replaying() && !take_program_options(program, replay_options(), wrong_option)) return exit_replay_differs;
    }
    int code = prepare_run(program, argv != nullptr, path, journal_path, replay);
    if (code != play) return code;
    start_program(program, path);
    while (!end_flag) settings_menu();
    if (replaying()) return end_replay("", argv != nullptr);
    write_settings(path, program.settings_lines);
    console_stop();
    return 0;
}
