// duel's record: two players on one keyboard, worm 1 on a, s, d, w (and e), worm 2 on
// the arrows. No computer opponent, so no tree depth and no start-up hook.
#include "duel/duel.h"
#include "frontend/settings.h"

static const HelpLine duel_help[] = {
    {5, "help", nullptr},
    {7, "1st worm (red) - a, s, d, w", nullptr},
    {8, "2st worm (green) - arrows", nullptr},
    {9, "space-pause, f10-exit", nullptr},
    {11, "this is a game for 2 people - red vs green.", nullptr},
    {12, "your goal is to transfer \"ball\" (white) through imaginated", nullptr},
    {13, "vertical line in the middle of screen in direction defined by", nullptr},
    {14, "worm of your color written in the top of the screen.", nullptr},
    {15, "if you do it, your score is increased by length of this ball.", nullptr},
    {17, "if you don't understand one of menu items, try to change it", nullptr},
    {18, "and see its effect.", nullptr},
    {20, "if you don't understand following text or see omegas instead", nullptr},
    {21, "hard signs then it means you aren't Russian man or you don't have KEYRUS.", nullptr},
    {23, "а теперь порусски.", nullptr},
    {24, "1й змий (красный) - a, s, d, w", nullptr},
    {25, "2й змий (зелёный) - стрелки", nullptr},
    {26, "пробел - пауза, f10 - выход", nullptr},
    {28, "играют 2 человека - один против другого.", nullptr},
    {29, "если мяч пересечёт воображаемую вертикальную линию", nullptr},
    {30, "ворот, находящуюся посередине экрана,", nullptr},
    {31, "в направлении, указанном змеёй твоего цвета, нарисованной наверху экрана,", nullptr},
    {32, "тебе начисляются очки, а если он пересечёт ея в противоположном", nullptr},
    {33, "направлении, то очки начисляются твоему противнику.", nullptr},
    {34, "количество начисленных очков равно длине мяча.", nullptr},
    {35, support_text, web_address},
};

// Its rows of How to play (frontend/how_to_play.cpp has the rest and the marks).
static const HelpLine duel_guide[] = {
    {2, "Worm 1: {1}═══☻{t} <1>, on the keys a, s, d, w (and e for up).", nullptr},
    {3, "Worm 2: {2}☻═══{t} <2>, on the arrow keys. Balls {b}☻══{t} crawl by themselves:", nullptr},
    {6, "         {g}│{t}←{b}☻═══{t} crossing to the left scores for <2> {2}☻══{t}.", nullptr},
    {17, "Keys: a, s, d, w and the arrows steer, space or p pauses (any key goes on),", nullptr},
    {18, "F1 help, F10 ends the match (q does not: it lies by a, s, d, w). Where the", nullptr},
    {19, "terminal keeps F1 or F10: Escape then 1, Escape then 0.", nullptr},
    {21, "nevtupik: the worms and the balls keep out of dead ends. active ball: balls", nullptr},
    {22, "steer to hard signs and out of pockets by themselves.", nullptr},
};

// Worm 1's letters, beside the keys both programs share. Letters are plain
// codes only: F10 arrives as 0 then 68, the code of "D", and stays F10. q
// stays a plain key, beside worm 1's letters, where a slip must not end the match.
static const KeyBinding duel_keys[] = {
    {false, 'w', act_enqueue, 1, dir_up},
    {false, 'W', act_enqueue, 1, dir_up},
    {false, 'e', act_enqueue, 1, dir_up},
    {false, 'E', act_enqueue, 1, dir_up},
    {false, 'd', act_enqueue, 1, dir_right},
    {false, 'D', act_enqueue, 1, dir_right},
    {false, 's', act_enqueue, 1, dir_down},
    {false, 'S', act_enqueue, 1, dir_down},
    {false, 'a', act_enqueue, 1, dir_left},
    {false, 'A', act_enqueue, 1, dir_left},
};

// Worm 1's controller keeps time and reads both players' keys; it runs first
// in the frame, so worm 2's queue already holds this frame's arrows.
const Program duel_program = {
    "gamma.pal", duel_settings_lines,
    duel_help, sizeof duel_help / sizeof duel_help[0],
    "help: space or p pauses, F10 ends the match; any key goes on",
    duel_guide, sizeof duel_guide / sizeof duel_guide[0],
    duel_keys, sizeof duel_keys / sizeof duel_keys[0],
    keyboard_controller, queue_controller, 1,
    {nullptr, nullptr},
    nullptr,
    "duel", ZT_VERSION,
    "Zoltrane for two players on one keyboard: red against green.\n"
    "Menu: up and down choose, left and right change, Enter starts, quits or asks for a number;\n"
    "F1 shows how to play, q or F10 quits.\n"
    "Match: worm 1 (red) on a, s, d, w (e is up too), worm 2 (green) on the arrow keys,\n"
    "space or p pauses, F1 help, F10 ends the match (Escape then 1 is F1, Escape then 0 is F10).\n",
    nullptr, nullptr, nullptr,
};
