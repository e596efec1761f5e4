// The terminal's bytes as the PC's key codes, and the queue of codes typed
// ahead: plain functions of the bytes read and the time they came, no terminal.
#pragma once
#include <cstdint>
#include "console/console.h"

constexpr int64_t escape_digit_ns = 1000000000;  // a person's Escape then 1 or 0: F1 or F10
// A terminal's key is Escape then "[" or "O" and the rest; a person's Escape is
// followed by a digit, another key, or nothing. So an Escape followed this soon
// by "[" or "O" begins a sequence, and each later byte of it may come this long
// after the one before (a slow link splits them); a sequence left longer is given up.
constexpr int64_t sequence_gap_ns = 500000000;
constexpr int key_codes_most = 2;  // what one byte may give: an extended key, or a held Escape and a key
constexpr int sequence_params = 2;  // the parameters a key sequence uses: key number, modifiers

enum DecoderState : uint8_t {
    decoding_none,
    decoding_escape,    // a lone Escape: 27, unless 1 or 0 follows within a second
    decoding_csi,       // after "Escape [": parameters, intermediates, a final byte
    decoding_ss3,       // after "Escape O": the same, for the keypad's sequences
    decoding_linux_f,   // after "Escape [ [": the linux console's F1 to F5
    decoding_mouse,     // after "Escape [ M": the report's three characters
    decoding_utf8,      // inside a character of more than one byte
};

struct KeyDecoder {
    DecoderState state;
    int64_t began;      // when the held Escape came
    int64_t last_byte;  // when the sequence's latest byte came
    int32_t params[sequence_params];
    int8_t param_count;      // parameters begun, of any number
    bool marked;             // a private marker ("<", "?", ...) or intermediate byte: no key
    int8_t left;             // mouse characters, or continuation bytes, still to come
    bool in_character;       // inside a mouse report's character of more than one byte
    uint32_t character;      // the UTF-8 character so far
    uint32_t least;          // the least code point its length may hold
};

// Decodes one byte that came at now (nanoseconds of any clock that does not go
// back); writes the codes it completes, oldest first, and returns how many.
int decode_key_byte(KeyDecoder& decoder, uint8_t byte, int64_t now, int* codes);
// The codes that waiting has completed by now (a held Escape whose second is up).
int decode_key_wait(KeyDecoder& decoder, int64_t now, int* codes);
// When decode_key_wait will give something without another byte; 0: never.
int64_t decoder_due(const KeyDecoder& decoder);

// The codes typed ahead and not read yet. When full, the oldest whole key gives
// way, as in the game's own queues, so that the newest (an F10) always gets in.
struct TypedKeys {
    int codes[typed_ahead_capacity];
    int head, count;
    bool second_due;  // the head is the second code of a key whose first was read
};

void type_key(TypedKeys& keys, const int* codes, int count);  // one whole key: 1 or 2 codes
void type_codes(TypedKeys& keys, const int* codes, int count);  // what the decoder gave
int take_typed(TypedKeys& keys);  // the oldest code; the queue must not be empty
int typed_code(const TypedKeys& keys, int i);  // the i-th code from the oldest
