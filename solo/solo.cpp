// solo's record: one player on the arrow keys against the computer's search.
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

static const KeyBinding solo_keys[] = {
    {true, key_up, act_enqueue, 2, dir_up},
    {true, key_right, act_enqueue, 2, dir_right},
    {true, key_down, act_enqueue, 2, dir_down},
    {true, key_left, act_enqueue, 2, dir_left},
    {true, key_f1, act_help, 0, 0},
    {true, key_f10, act_end_match, 0, 0},
    {false, ' ', act_pause, 0, 0},
};

// While the computer thinks, the program keeps listening: F10 ends the match
// at once instead of after the search.
static void start_solo() { search_listener = listen_during_search; }

const Program solo_program = {
    "gamma.zt1", solo_settings_lines,
    solo_help, sizeof solo_help / sizeof solo_help[0],
    solo_keys, sizeof solo_keys / sizeof solo_keys[0],
    computer_controller, keyboard_controller, 2,
    start_solo,
    "solo", ZT_VERSION,
    "Zoltrane for one player: your worm (green) against the computer's (red).\n"
    "Menu: up and down choose, left and right change, Enter starts, quits or asks for a number.\n"
    "Match: arrow keys steer, space pauses, F1 help, F10 ends the match\n"
    "(Escape then 1 is F1, Escape then 0 is F10).\n",
};
