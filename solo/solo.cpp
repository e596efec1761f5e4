// solo's record: one player on the arrow keys against the computer's search.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "opponent/opponent.h"
#include "frontend/settings.h"
#include "solo/solo.h"

static const HelpLine solo_help[] = {
    {5, "help", nullptr},
    {8, "2st worm (green) - arrows", nullptr},
    {9, "space-pause, f10-exit", nullptr},
    {11, "zoltrane for 1 player - ai vs you", nullptr},
    {13, support_text, web_address},
};

// Its rows of How to play (frontend/how_to_play.cpp has the rest and the marks).
static const HelpLine solo_guide[] = {
    {2, "You: {2}☻═══{t} <2>, on the arrow keys.   The computer: {1}═══☻{t} <1>.", nullptr},
    {3, "Balls {b}☻══{t}, creatures like the worms, crawl by themselves:", nullptr},
    {6, "         {g}│{t}←{b}☻═══{t} crossing to the left scores for <2> {2}☻══{t}: for you.", nullptr},
    {17, "Keys: arrows steer, space or p pauses (any key goes on), F1 help, F10 or q ends", nullptr},
    {18, "the match. Where the terminal keeps F1 or F10: Escape then 1, Escape then 0.", nullptr},
    {21, "nevtupik: your worm and the balls keep out of dead ends. active ball: the balls", nullptr},
    {22, "steer to hard signs and out of pockets. tree depth: how many frames ahead the", nullptr},
    {23, "computer looks (0 to 20; --opponent strong looks as far as its time allows).", nullptr},
};

static const KeyBinding solo_keys[] = {
    {true, key_up, act_enqueue, 2, dir_up},
    {true, key_right, act_enqueue, 2, dir_right},
    {true, key_down, act_enqueue, 2, dir_down},
    {true, key_left, act_enqueue, 2, dir_left},
    {true, key_f1, act_help, 0, 0},
    {true, key_f10, act_end_match, 0, 0},
    {false, ' ', act_pause, 0, 0},
    // Ours beside the original's: the usual keys to pause and to leave.
    {false, 'p', act_pause, 0, 0},
    {false, 'P', act_pause, 0, 0},
    {false, 'q', act_end_match, 0, 0},
    {false, 'Q', act_end_match, 0, 0},
};

// While the computer thinks, the program keeps listening: F10 ends the match
// at once instead of after the search.
static void start_solo() { search_listener = listen_during_search; }

// The frame opens with the computer's search: the title says the scores the
// page shows, as the last frame left them.
static Direction titled_computer() {
    show_match_title();
    return opponent_controller();
}

// The value of "--name value" or "--name=value" at argv[i], and how many
// arguments it took; null when argv[i] is not that option.
static const char* option_value(const char* name, int argc, char** argv, int i, int& used) {
    size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) return nullptr;
    if (argv[i][length] == '=') return used = 1, argv[i] + length + 1;
    if (argv[i][length] != 0) return nullptr;
    used = 2;
    return i + 1 < argc ? argv[i + 1] : "";
}

// --opponent classic|strong and --think MS: which computer, and how long the
// strong one thinks.
static int solo_option(int argc, char** argv, int i) {
    int used = 0;
    if (const char* value = option_value("--opponent", argc, argv, i, used)) {
        if (std::strcmp(value, "classic") == 0) opponent_kind = opponent_classic;
        else if (std::strcmp(value, "strong") == 0) opponent_kind = opponent_strong;
        else return std::fprintf(stderr, "solo: --opponent is classic or strong, not \"%s\"\n", value), -1;
        return used;
    }
    if (const char* value = option_value("--think", argc, argv, i, used)) {
        char* end = nullptr;
        long ms = std::strtol(value, &end, 10);
        if (!value[0] || *end || ms < 1 || ms > most_think_ms)
            return std::fprintf(stderr, "solo: --think takes milliseconds, 1 to %d, not \"%s\"\n", int(most_think_ms), value), -1;
        strong_think_ms = static_cast<int32_t>(ms);
        return used;
    }
    return 0;
}

const Program solo_program = {
    "gamma.zt1", solo_settings_lines,
    solo_help, sizeof solo_help / sizeof solo_help[0],
    "help: space or p pauses, F10 or q ends the match; any key goes on",
    solo_guide, sizeof solo_guide / sizeof solo_guide[0],
    solo_keys, sizeof solo_keys / sizeof solo_keys[0],
    titled_computer, keyboard_controller, 2,
    {"the computer", "you"},
    start_solo,
    "solo", ZT_VERSION,
    "Zoltrane for one player: your worm (green) against the computer's (red).\n"
    "Menu: up and down choose, left and right change, Enter starts, quits or asks for a number;\n"
    "F1 shows how to play, q or F10 quits.\n"
    "Match: arrow keys steer, space or p pauses, F1 help, F10 or q ends the match\n"
    "(Escape then 1 is F1, Escape then 0 is F10).\n"
    "\n"
    "--opponent classic (the default) is the computer as it always was: it looks as many\n"
    "frames ahead as the menu's \"tree depth\" says, counts each ball's steps to the right\n"
    "as its gain, and while no ball is near it takes its first free way, up first.\n"
    "--opponent strong looks ahead as far as its time allows, judging the goals scored,\n"
    "the balls heading for the goal line, the balls it can reach and the room to move;\n"
    "it ignores the tree depth and thinks for 60% of a frame, or --think MS milliseconds.\n"
    "A recording keeps the computer it was made against, and its replay plays the same.\n",
    solo_option, "[--opponent classic|strong] [--think MS]",
};
