// The strong computer's table of positions already searched: their keys and
// a bucket of two entries a key, one kept by depth and one always replaced.
#include "opponent/strong.h"
#include <cstring>

namespace {

uint64_t mix(uint64_t& state) { return scramble(state += 0x9E3779B97F4A7C15ULL); }

PositionKeys make_keys() {
    PositionKeys k{};
    uint64_t state = 0x5A17A4E;
    for (uint64_t& c : k.cell) c = mix(state);
    for (uint64_t& c : k.sign) c = mix(state);
    for (uint64_t& c : k.body) c = mix(state) | 1;
    for (auto& row : k.direction)
        for (uint64_t& c : row) c = mix(state);
    k.turn[0] = mix(state);
    k.turn[1] = mix(state);
    return k;
}

constexpr uint64_t bucket_mask = strong_bucket_count - 1;

inline StrongBucket& bucket_of(uint64_t key) { return strong_table[key & bucket_mask]; }

inline bool holds(const StrongEntry& e, uint64_t key) { return e.key == key && e.generation == strong_generation; }

// A recording that keeps every clock reading of the search it was made with
// (format 2) replays only by the same tree: the table as it was then, one
// entry a key in one row of them, always replaced, and a generation that wraps.
constexpr uint64_t single_mask = 2 * uint64_t(strong_bucket_count) - 1;

inline StrongEntry& single_entry(uint64_t key) { return (&strong_table[0].deep)[key & single_mask]; }

}  // namespace

const PositionKeys position_keys = make_keys();

void new_table_search() {
    // Keys are relative to each search's root, so an entry of a search that
    // wrapped round to the same generation would be taken for this one's.
    if (++strong_generation == 0 && !strong_single_entries) {
        std::memset(strong_table, 0, sizeof strong_table);
        strong_generation = 1;
    }
}

const StrongEntry* probe_table(uint64_t key) {
    if (strong_single_entries) {
        const StrongEntry& e = single_entry(key);
        return holds(e, key) ? &e : nullptr;
    }
    const StrongBucket& b = bucket_of(key);
    if (holds(b.deep, key)) return &b.deep;
    if (holds(b.recent, key)) return &b.recent;
    return nullptr;
}

void store_table(uint64_t key, int32_t value, int depth, Bound bound, int move) {
    StrongBucket& b = bucket_of(key);
    StrongEntry& e = strong_single_entries ? single_entry(key)
                     : b.deep.generation != strong_generation || b.deep.key == key || depth >= b.deep.depth
                         ? b.deep
                         : b.recent;
    e.key = key;
    e.generation = strong_generation;
    e.value = value;
    e.depth = static_cast<uint8_t>(depth);
    e.move = static_cast<uint8_t>(move);
    e.bound = bound;
}
