// Listening while the computer thinks: the search's listening point, and
// solo's listener on the scripted console, where an F10 typed during a long
// search ends the match at once and other keys wait for the frame in order.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "bench/bench_positions.h"
#include "scripted/scripted.h"
#include "frontend/frontend.h"
#include "solo/solo.h"

namespace {

using bench_positions::Position;

// ---- The search's listening point ---------------------------------------

int listens;
int give_up_at;  // the call that answers true; 0 never

bool counting_listener() { return ++listens == give_up_at; }

struct Searched {
    Direction answer, chosen;
    uint64_t nodes;
};

Searched search_with(SearchListener listener, const Position& p, int depth, Direction before) {
    bench_positions::build_positions();
    search_listener = listener;
    listens = 0;
    chosen_direction = before;
    const Body* worms[2] = {&p.worms[0], &p.worms[1]};
    uint64_t first = minimax_calls;
    Direction answer = choose_direction(p.arena, worms, p.ball_table, p.ball_count, static_cast<int16_t>(depth));
    search_listener = nullptr;
    return Searched{answer, chosen_direction, minimax_calls - first};
}

// Bench case 0, over a million nodes: the listener is called a few times.
TEST(ListeningPoint, ASearchListenedToIsTheSameSearch) {
    const Position& p = bench_positions::early_32;
    Searched alone = search_with(nullptr, p, 9, dir_left);
    EXPECT_EQ(listens, 0);
    give_up_at = 0;
    Searched listened = search_with(counting_listener, p, 9, dir_left);
    EXPECT_EQ(listened.nodes, alone.nodes);
    EXPECT_EQ(listened.answer, alone.answer);
    EXPECT_EQ(listened.chosen, alone.chosen);
    EXPECT_GE(uint64_t(listens), alone.nodes / listen_interval - 1);
    EXPECT_LE(uint64_t(listens), alone.nodes / listen_interval + 1);
}

TEST(ListeningPoint, GivingUpAnswersNoMoveAndLeavesTheSnapshotAndTheChoice) {
    const Position& p = bench_positions::early_32;
    for (Direction before : {dir_up, dir_left}) {
        give_up_at = 2;
        Searched given_up = search_with(counting_listener, p, 9, before);
        EXPECT_EQ(listens, 2);
        EXPECT_EQ(given_up.answer, frame_given_up);
        EXPECT_EQ(given_up.chosen, before) << "a search given up chooses nothing";
        EXPECT_LT(given_up.nodes, 3 * listen_interval) << "given up at the second listening";
        const SearchSnapshot& s = search_snapshot;
        EXPECT_EQ(std::memcmp(s.search_arena, p.arena, arena_cells), 0);
        for (int b = 0; b < 2 + p.ball_count; b++) {
            const Body& from = b < 2 ? p.worms[b] : p.ball_bodies[b - 2];
            EXPECT_EQ(s.lengths[b], from.length) << b;
            EXPECT_EQ(s.directions[b], from.direction) << b;
        }
    }
}

// The root chooses as the search goes; given up at its last listening, when it
// has chosen, the choice made before the search still stands.
Direction chosen_when_given_up;

bool last_listener() {
    chosen_when_given_up = chosen_direction;
    return ++listens == give_up_at;
}

TEST(ListeningPoint, GivenUpAtTheLastListeningTheChoiceBeforeStands) {
    bench_positions::build_positions();
    struct Case {
        const Position* position;
        int depth;
    } cases[] = {{&bench_positions::early_4, 10}, {&bench_positions::mid_c, 6}};  // the root chooses early
    for (const Case& c : cases) {
        give_up_at = 0;
        Searched alone = search_with(counting_listener, *c.position, c.depth, dir_up);
        const int last = listens;
        ASSERT_GT(last, 2) << c.depth;
        for (Direction before : {dir_up, dir_right, dir_down, dir_left}) {
            if (before == alone.answer) continue;
            give_up_at = last;
            Searched given_up = search_with(last_listener, *c.position, c.depth, before);
            EXPECT_EQ(listens, last);
            EXPECT_EQ(given_up.answer, frame_given_up);
            EXPECT_EQ(chosen_when_given_up, alone.answer) << "the root had chosen by the last listening";
            EXPECT_EQ(given_up.chosen, before) << "a search given up chooses nothing";
        }
    }
    give_up_at = 0;
}

// ---- solo's listener in a match ---------------------------------------------

// Gives up a search that the listener should have ended long before, so that
// a failure here costs a fraction of a second and not minutes.
bool bounded_listener() {
    if (listen_during_search()) return true;
    if (++listens < 200) return false;
    ADD_FAILURE() << "the search went on past " << listens << " listenings";
    return true;
}

// A match of the deepest kind that the e2e tests play: depth 12, 32 balls.
void start_deep_match() {
    static bool reserved = false;
    if (!reserved) allocate_balls();
    reserved = true;
    script_reset();
    current_program = &solo_program;
    solo_program.start_up();
    EXPECT_EQ(search_listener, &listen_during_search) << "solo listens while the computer thinks";
    settings = Settings{};
    settings.speed = 10;
    settings.wall_length = 10;
    settings.balls_amount = 32;
    settings.tree_depth = 12;
    settings.worm1_color = 4 << 8;
    end_flag = false;
    empty_queue(queue_1);
    empty_queue(queue_2);
    frame_clock = FrameClock{0.1L, 0, 0, 0};
    listens = 0;
}

TEST(SoloListening, F10DuringADeepSearchEndsTheMatchBeforeTheFrame) {
    start_deep_match();
    search_listener = bounded_listener;
    script_keys({key_extended, key_down, key_extended, key_f10});
    const Direction before = chosen_direction;
    uint64_t first = minimax_calls;
    run_match(computer_controller, keyboard_controller);
    search_listener = nullptr;
    EXPECT_EQ(listens, 0) << "the first listening ended the search";
    EXPECT_LT(minimax_calls - first, 2 * listen_interval);
    EXPECT_EQ(frame_clock.frame_count, 0) << "worm 2's controller never ran";
    EXPECT_EQ(worm_1.segments[0].column, 59);
    EXPECT_EQ(worm_1.segments[0].row, 25) << "worm 1 never stepped";
    EXPECT_EQ(chosen_direction, before);
    EXPECT_EQ(script_keys_left(), 0) << "the keys up to the F10 were read as the frame reads them";
    EXPECT_EQ(queue_2.count, 1);
    EXPECT_FALSE(end_flag);
    EXPECT_EQ(current_mode(), mode_menu);
}

// A deep search listened to but not ended: arrows, then a pause that the F10
// ends (it is the pause's key, not an end), then more arrows. All wait in the
// script, in order, until the frame reads them; the search is the same.
TEST(SoloListening, OtherKeysWaitInOrderAndAPauseTakesTheF10AsItsKey) {
    const Position& p = bench_positions::early_32;
    Searched alone = search_with(nullptr, p, 9, dir_up);
    start_deep_match();
    const int keys[] = {key_extended, key_down, key_extended, key_left, ' ',
                        key_extended, key_f10, key_extended, key_up, 'x'};
    for (int code : keys) script_key(code);
    Searched listened = search_with(bounded_listener, p, 9, dir_up);
    EXPECT_GT(listens, 2);
    EXPECT_EQ(listened.nodes, alone.nodes);
    EXPECT_EQ(listened.answer, alone.answer);
    int waiting[16];
    ASSERT_EQ(waiting_keys(waiting, 16), int(sizeof keys / sizeof keys[0]));
    for (int i = 0; i < int(sizeof keys / sizeof keys[0]); i++) EXPECT_EQ(waiting[i], keys[i]) << i;
    EXPECT_EQ(queue_2.count, 0) << "nothing was read during the search";
    read_match_keys();
    EXPECT_FALSE(end_flag);
    EXPECT_EQ(script_keys_left(), 0);
    EXPECT_EQ(take_command(queue_2), dir_down);
    EXPECT_EQ(take_command(queue_2), dir_left);
    EXPECT_EQ(take_command(queue_2), dir_up);
    EXPECT_EQ(take_command(queue_2), no_command);
}

// Many keys typed while the computer thinks, more than a worm's queue takes,
// then F10 a few frames on: each frame's keys reach worm 2's queue in the order
// typed, none lost, the oldest giving way only where the queue is full.
std::vector<int> queue_after_first_frame;
int keyboard_frames;

Direction record_queue_2() {
    Direction direction = keyboard_controller();
    if (++keyboard_frames == 1) {
        queue_after_first_frame.clear();
        for (int i = 0; i < queue_2.count; i++)
            queue_after_first_frame.push_back(queue_2.commands[(queue_2.back + i) % key_queue_capacity]);
    }
    return direction;
}

TEST(SoloListening, KeysTypedDuringASearchReachTheQueueInOrder) {
    const int arrow_codes[4] = {key_up, key_right, key_down, key_left};
    const Direction arrow_directions[4] = {dir_up, dir_right, dir_down, dir_left};
    constexpr int typed = key_queue_capacity + 45;
    for (int depth : {4, 6}) {  // at 6 the search listens to them a few times
        SCOPED_TRACE(depth);
        start_deep_match();
        settings.tree_depth = static_cast<int16_t>(depth);
        std::vector<int> directions;
        uint32_t mix = 12345;
        for (int i = 0; i < typed; i++) {
            mix = mix * 1103515245u + 12345u;
            int a = int(mix >> 16) % 4;
            script_key_at(0.01L, key_extended);  // typed before the first frame's search is over
            script_key_at(0.01L, arrow_codes[a]);
            directions.push_back(arrow_directions[a]);
        }
        script_key_at(0.45L, key_extended);
        script_key_at(0.45L, key_f10);
        script_set_clock(0.02L);
        keyboard_frames = 0;
        search_listener = bounded_listener;
        run_match(computer_controller, record_queue_2);
        search_listener = nullptr;
        if (depth == 6) {
            EXPECT_GT(listens, 2);
        }
        EXPECT_EQ(script_keys_left(), 0);
        EXPECT_EQ(current_mode(), mode_menu) << "the F10 ended the match";
        EXPECT_GE(keyboard_frames, 2);
        // The newest key_queue_capacity arrows were queued; the frame took the oldest of them.
        std::vector<int> expected(directions.end() - key_queue_capacity + 1, directions.end());
        EXPECT_EQ(queue_after_first_frame, expected);
    }
}

// A look that sees as many codes as the one before it, but other codes: the
// listener goes by the codes, so the F10 in the second look ends the match.
TEST(SoloListening, ALookWithTheSameCountButOtherKeysIsLookedAtAgain) {
    start_deep_match();
    script_keys({key_extended, key_down});
    EXPECT_FALSE(listen_during_search());
    EXPECT_FALSE(listen_during_search()) << "the same look again";
    read_match_keys();
    EXPECT_EQ(take_command(queue_2), dir_down);
    script_keys({key_extended, key_f10});
    EXPECT_TRUE(listen_during_search());
    EXPECT_EQ(script_keys_left(), 2) << "a look reads nothing";
    search_given_up();  // the search, given up, reads them
    EXPECT_TRUE(end_flag);
    EXPECT_EQ(script_keys_left(), 0);
}

// The F10 counts only once its second code is there, and a help screen, like
// a pause, takes the next key as its own.
TEST(SoloListening, HalfAnF10OrOneBehindHelpEndsNothing) {
    struct Case {
        std::initializer_list<int> keys;
        bool ends;
    } cases[] = {
        {{key_extended}, false},
        {{key_extended, key_f1, key_extended, key_f10}, false},
        {{key_extended, key_f1, 'x', key_extended, key_f10}, true},
        {{' ', key_extended, key_f10, key_extended, key_f10}, true},
        {{'q', key_extended, key_f10}, true},
    };
    for (const Case& c : cases) {
        start_deep_match();
        script_keys(c.keys);
        const bool ends = listen_during_search();
        EXPECT_EQ(ends, c.ends) << c.keys.size() << " codes";
        EXPECT_EQ(script_keys_left(), int(c.keys.size())) << "a look reads nothing";
        if (ends) search_given_up();
        EXPECT_EQ(script_keys_left(), c.ends ? 0 : int(c.keys.size())) << c.keys.size() << " codes";
        EXPECT_EQ(end_flag, c.ends);
    }
    search_listener = nullptr;
}

}  // namespace
