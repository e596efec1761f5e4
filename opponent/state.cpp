// Every program-wide instance of the computer opponent, in one place.
#include "opponent/classic.h"
#include "opponent/strong.h"

// Holds the searches' working state program-wide instead of per call, so two searches cannot run
// at once.
SearchSnapshot search_snapshot;
Direction chosen_direction;
uint64_t minimax_calls;
SearchListener search_listener;
GivenUpHook search_given_up;
bool far_above[2][max_tree_depth + 2];
uint64_t listen_due = never;

OpponentKind opponent_kind;
// Above zero it sets the thinking time; otherwise the game speed does.
int32_t strong_think_ms;
ThinkClock think_clock = clock_seconds;
StrongBucket strong_table[strong_bucket_count];
// Raised at each strong_direction call, so older table entries stop matching without being
// cleared.
uint16_t strong_generation;
bool strong_single_entries;
StrongRun strong_run;
SignFlood sign_flood;
uint64_t strong_decisions;
long double strong_overrun;
long double strong_frame_began;
uint64_t strong_node_budget;
int strong_depth_cap;
StrongReport strong_report;
uint64_t strong_calls;
// strong_direction ignores this with active balls.
bool strong_moves_second;

int strong_level = strongest_level;
LevelMemory level_memory;
StrongJudgement strong_judgement = {strong_shift, 0, 0, true, 1};  // level 9's
