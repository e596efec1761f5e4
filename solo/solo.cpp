// solo's record: one player on the arrow keys against the computer's search.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "opponent/opponent.h"
#include "frontend/frontend.h"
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

// Beside the keys both programs share: ours beside the original's, the usual
// key to leave.
static const KeyBinding solo_keys[] = {
    {false, 'q', act_end_match, 0, 0},
    {false, 'Q', act_end_match, 0, 0},
};

// While the computer thinks, the program keeps listening: F10 ends the match
// at once instead of after the search.
// The title names the depth the search has reached: the strong computer's
// deepest finished iteration, the classic's tree depth.
static int reached_depth() {
    if (opponent_kind == opponent_strong) return strong_report.depth;
    return searched_tree_depth();
}

static int32_t match_seen;  // the match the computer's memory is of; 0: none

static void start_solo() {
    match_seen = 0;
    search_listener = listen_during_search;
    search_given_up = read_match_keys;
    search_depth = reached_depth;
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

// The frame opens with the computer's search: the title says the scores the
// page shows, as the last frame left them. The computer of each match starts
// with nothing seen; its frame began when the last one was due, so a frame
// that came late leaves its search the less.
static Direction solo_computer() {
    show_match_title();
    if (matches_played != match_seen) {
        match_seen = matches_played;
        forget_seen(level_memory);
    }
    // A time asked for with --think is the computer's whatever the frames do.
    strong_frame_began =
        strong_think_ms > 0 ? 0 : frame_clock.start_time + frame_clock.frame_count * frame_clock.frame_period;
    return opponent_controller();
}

// The title and --info name the strong computer's level.
static const char* solo_title() {
    static char text[16];
    if (opponent_kind != opponent_strong) return "";
    std::snprintf(text, sizeof text, "level %d", strong_level);
    return text;
}

// Whether the command line has an option with that value anywhere.
static bool asked_for(const char* name, const char* value, int argc, char** argv) {
    for (int j = 1; j < argc; j++) {
        int used = 0;
        const char* given = option_value(name, argc, argv, j, used);
        if (given && (!value || std::strcmp(given, value) == 0)) return true;
    }
    return false;
}

static const char* const not_for_classic = "--level is the strong computer's; the classic one's is its tree depth";

// --opponent classic|strong, --level N and --think MS: which computer, at
// which level, and how long the strong one thinks. A level is the strong
// computer's: the classic one's level is its tree depth.
static int solo_option(int argc, char** argv, int i, char* why) {
    int used = 0;
    if (const char* value = option_value("--opponent", argc, argv, i, used)) {
        if (std::strcmp(value, "classic") == 0) opponent_kind = opponent_classic;
        else if (std::strcmp(value, "strong") == 0) opponent_kind = opponent_strong;
        else return std::snprintf(why, own_option_reason_capacity, "--opponent is classic or strong, not \"%.80s\"", value), -1;
        if (opponent_kind == opponent_classic && asked_for("--level", nullptr, argc, argv))
            return std::snprintf(why, own_option_reason_capacity, "%s", not_for_classic), -1;
        return used;
    }
    if (const char* value = option_value("--level", argc, argv, i, used)) {
        if (asked_for("--opponent", "classic", argc, argv))
            return std::snprintf(why, own_option_reason_capacity, "%s", not_for_classic), -1;
        char* end = nullptr;
        long level = std::strtol(value, &end, 10);
        if (!value[0] || *end || level < 1 || level > strongest_level)
            return std::snprintf(why, own_option_reason_capacity, "--level is 1 to %d, not \"%.80s\"", strongest_level, value), -1;
        strong_level = static_cast<int>(level);
        opponent_kind = opponent_strong;
        return used;
    }
    if (const char* value = option_value("--think", argc, argv, i, used)) {
        char* end = nullptr;
        long ms = std::strtol(value, &end, 10);
        if (!value[0] || *end || ms < 1 || ms > most_think_ms)
            return std::snprintf(why, own_option_reason_capacity, "--think takes milliseconds, 1 to %d, not \"%.80s\"",
                                 int(most_think_ms), value), -1;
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
    solo_computer, keyboard_controller, 2,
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
    "--level N (1 to 9, implies --opponent strong; 9, the default, is the strongest)\n"
    "handicaps it as a human player is: it sees the field late, turns only so often,\n"
    "looks less far ahead and blurs its judgement, the more the lower the level.\n"
    "A recording keeps the computer it was made against, and its replay plays the same.\n",
    solo_option, "[--opponent classic|strong] [--level N] [--think MS]",
    solo_title,
};
