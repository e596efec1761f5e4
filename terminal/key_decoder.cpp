// The terminal's key decoder: the bytes of xterm, vt100 and vt220, the linux
// console, rxvt and tmux become the PC's codes; everything else they send
// (mouse reports, answers, sequences nobody knows) is swallowed whole.
#include "terminal/key_decoder.h"

namespace {

// The PC's second codes of the keys a terminal sends as sequences.
enum PcKey : uint8_t {
    pc_f1, pc_f2, pc_f3, pc_f4, pc_f5, pc_f6, pc_f7, pc_f8, pc_f9, pc_f10, pc_f11, pc_f12,
    pc_up, pc_down, pc_left, pc_right, pc_home, pc_end, pc_page_up, pc_page_down,
    pc_insert, pc_delete, pc_centre, pc_back_tab, pc_key_count,
};

enum Modifier { plain_key, shift_key, ctrl_key, alt_key };

// The code of each key plain, with Shift, with Ctrl and with Alt; the grey keys
// keep their code with Shift, as on the PC.
const uint8_t pc_codes[pc_key_count][4] = {
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107},
    {63, 88, 98, 108}, {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151}, {79, 79, 117, 159}, {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163}, {76, 76, 143, 76}, {15, 15, 148, 165},
};

// "Escape [ n ~": the vt220 numbers, as xterm, the linux console, rxvt and tmux
// send them; rxvt's shifted F3 to F10 come as numbers of their own.
struct NumberedKey {
    uint8_t number;
    PcKey key;
    Modifier modifier;
};

const NumberedKey numbered_keys[] = {
    {1, pc_home, plain_key}, {2, pc_insert, plain_key}, {3, pc_delete, plain_key},
    {4, pc_end, plain_key}, {5, pc_page_up, plain_key}, {6, pc_page_down, plain_key},
    {7, pc_home, plain_key}, {8, pc_end, plain_key},
    {11, pc_f1, plain_key}, {12, pc_f2, plain_key}, {13, pc_f3, plain_key}, {14, pc_f4, plain_key},
    {15, pc_f5, plain_key}, {17, pc_f6, plain_key}, {18, pc_f7, plain_key}, {19, pc_f8, plain_key},
    {20, pc_f9, plain_key}, {21, pc_f10, plain_key}, {23, pc_f11, plain_key}, {24, pc_f12, plain_key},
    {25, pc_f3, shift_key}, {26, pc_f4, shift_key}, {28, pc_f5, shift_key}, {29, pc_f6, shift_key},
    {31, pc_f7, shift_key}, {32, pc_f8, shift_key}, {33, pc_f9, shift_key}, {34, pc_f10, shift_key},
};

// The final letters of "Escape [" and "Escape O" that name a key.
struct LetterKey {
    char letter;
    PcKey key;
    Modifier modifier;
};

const LetterKey letter_keys[] = {
    {'A', pc_up, plain_key}, {'B', pc_down, plain_key}, {'C', pc_right, plain_key},
    {'D', pc_left, plain_key}, {'E', pc_centre, plain_key}, {'F', pc_end, plain_key},
    {'G', pc_centre, plain_key}, {'H', pc_home, plain_key}, {'P', pc_f1, plain_key},
    {'Q', pc_f2, plain_key}, {'R', pc_f3, plain_key}, {'S', pc_f4, plain_key},
    {'Z', pc_back_tab, plain_key},
};

// rxvt: "Escape [ a" is Shift-Up and "Escape O a" Ctrl-Up.
const PcKey rxvt_arrows[4] = {pc_up, pc_down, pc_right, pc_left};

// The keypad in its application mode: "Escape O p" is 0 and so on.
const char keypad_letters[] = "jklmnopqrstuvwxyX";
const char keypad_characters[] = "*+,-./0123456789=";

constexpr int32_t param_most = 9999;  // larger numbers name no key; they stay there

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8. Alt wins,
// then Ctrl, as the PC's keyboard gives them; -1 for no modifier parameter.
int modifier_of(int32_t param) {
    if (param <= 1) return plain_key;
    if (param > 16) return -1;
    int bits = param - 1;
    if (bits & (2 | 8)) return alt_key;
    if (bits & 4) return ctrl_key;
    return shift_key;
}

int give_key(PcKey key, int modifier, int* codes) {
    if (modifier < 0) return 0;
    codes[0] = key_extended;
    codes[1] = pc_codes[key][modifier];
    return 2;
}

// "Escape [ ... final": the sequence's key, if it names one.
int csi_key(const KeyDecoder& d, uint8_t final, int* codes) {
    if (d.marked || d.param_count > sequence_params) return 0;
    int32_t first = d.params[0];
    int modifier = d.param_count == 2 ? modifier_of(d.params[1]) : plain_key;
    if (final == '~') {
        if (d.param_count == 0 || modifier < 0) return 0;
        for (const NumberedKey& k : numbered_keys)
            if (k.number == first) return give_key(k.key, modifier > k.modifier ? modifier : k.modifier, codes);
        return 0;
    }
    if (d.param_count > 0 && first > 1) return 0;  // "Escape [ 1 ; 5 A": the first says nothing
    for (const LetterKey& k : letter_keys)
        if (k.letter == final) return give_key(k.key, modifier, codes);
    if (final >= 'a' && final <= 'd' && d.param_count == 0) return give_key(rxvt_arrows[final - 'a'], shift_key, codes);
    return 0;
}

// "Escape O ... final"; old xterms send the modifier as the only parameter.
int ss3_key(const KeyDecoder& d, uint8_t final, int* codes) {
    if (d.marked || d.param_count > sequence_params) return 0;
    int modifier = plain_key;
    if (d.param_count == 1) modifier = modifier_of(d.params[0]);
    if (d.param_count == 2) modifier = d.params[0] > 1 ? -1 : modifier_of(d.params[1]);
    for (const LetterKey& k : letter_keys)
        if (k.letter == final) return give_key(k.key, modifier, codes);
    if (d.param_count > 0) return 0;  // the keypad's characters take no modifier
    if (final >= 'a' && final <= 'd') return give_key(rxvt_arrows[final - 'a'], ctrl_key, codes);
    if (final == 'M') {
        codes[0] = key_enter;
        return 1;
    }
    for (int i = 0; keypad_letters[i]; ++i)
        if (keypad_letters[i] == final) {
            codes[0] = keypad_characters[i];
            return 1;
        }
    return 0;
}

void begin_sequence(KeyDecoder& d, DecoderState state, int64_t now) {
    d.state = state;
    d.last_byte = now;
    d.params[0] = d.params[1] = 0;
    d.param_count = 0;
    d.marked = false;
}

// A parameter or intermediate byte of "Escape [" or "Escape O".
void take_param_byte(KeyDecoder& d, uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        if (d.param_count == 0) d.param_count = 1;
        if (d.param_count <= sequence_params) {
            int32_t& p = d.params[d.param_count - 1];
            p = p * 10 + (byte - '0');
            if (p > param_most) p = param_most + 1;
        }
    } else if (byte == ';') {
        if (d.param_count == 0) d.param_count = 1;
        if (d.param_count <= sequence_params) ++d.param_count;
    } else {
        d.marked = true;  // a private marker, a sub-parameter, an intermediate byte
    }
}

// A mouse report's character: a byte, or a lead byte and its continuation
// where the terminal reports in UTF-8. False: the byte is not the report's.
bool take_mouse_byte(KeyDecoder& d, uint8_t byte) {
    if (d.in_character) {
        d.in_character = false;
        --d.left;  // the lead byte's character, with this byte or without
        if (byte >= 0x80 && byte <= 0xBF) return true;
        if (d.left == 0) return false;
    }
    if (byte >= 0xC2 && byte <= 0xDF) d.in_character = true;
    else --d.left;
    return true;
}

int cp866_of(uint32_t character) {
    for (int code = 128; code < 256; ++code)
        if (cp866_unicode[code] == character) return code;
    return -1;
}

// A byte that begins something: a key, an Escape, a character of several bytes.
int take_plain(KeyDecoder& d, uint8_t byte, int64_t now, int* codes) {
    if (byte == 0) return 0;  // Ctrl-Space: no key, and never the start of an extended one
    if (byte == 27) {
        d.state = decoding_escape;
        d.began = now;
        return 0;
    }
    int code = byte;
    if (byte == '\r' || byte == '\n') code = key_enter;
    else if (byte == 127 || byte == 8) code = key_backspace;
    if (byte < 0x80) {
        codes[0] = code;
        return 1;
    }
    int more = byte >= 0xC2 && byte <= 0xDF ? 1 : byte >= 0xE0 && byte <= 0xEF ? 2 : byte >= 0xF0 && byte <= 0xF4 ? 3 : 0;
    if (more == 0) return 0;  // a continuation byte alone, or no UTF-8 at all
    d.state = decoding_utf8;
    d.last_byte = now;
    d.left = static_cast<int8_t>(more);
    d.character = byte & (0x3F >> more);
    d.least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    return 0;
}

bool unfinished_sequence(const KeyDecoder& d) {
    return d.state != decoding_none && d.state != decoding_escape;
}

}  // namespace

int decode_key_byte(KeyDecoder& d, uint8_t byte, int64_t now, int* codes) {
    if (unfinished_sequence(d) && now - d.last_byte > sequence_gap_ns) d.state = decoding_none;  // given up
    d.last_byte = now;
    switch (d.state) {
    case decoding_none: break;
    case decoding_escape:
        d.state = decoding_none;
        if (now - d.began < escape_digit_ns && (byte == '1' || byte == '0')) {
            // Escape then 1 is F1, Escape then 0 is F10, as in terminal file managers.
            codes[0] = key_extended;
            codes[1] = byte == '1' ? key_f1 : key_f10;
            return 2;
        }
        if (now - d.began <= sequence_gap_ns && (byte == '[' || byte == 'O')) {
            begin_sequence(d, byte == '[' ? decoding_csi : decoding_ss3, now);
            return 0;
        }
        codes[0] = key_escape;
        return 1 + take_plain(d, byte, now, codes + 1);
    case decoding_csi:
    case decoding_ss3:
        if (byte >= 0x20 && byte <= 0x3F) {
            take_param_byte(d, byte);
            return 0;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
            DecoderState was = d.state;
            bool bare = d.param_count == 0 && !d.marked;
            d.state = decoding_none;
            if (was == decoding_csi && bare && byte == '[') {
                d.state = decoding_linux_f;
                return 0;
            }
            if (was == decoding_csi && bare && byte == 'M') {
                d.state = decoding_mouse;
                d.left = 3;
                d.in_character = false;
                return 0;
            }
            return was == decoding_csi ? csi_key(d, byte, codes) : ss3_key(d, byte, codes);
        }
        d.state = decoding_none;  // no sequence after all: the byte is a key of its own
        return take_plain(d, byte, now, codes);
    case decoding_linux_f:
        d.state = decoding_none;
        if (byte >= 'A' && byte <= 'E') return give_key(static_cast<PcKey>(pc_f1 + byte - 'A'), plain_key, codes);
        if (byte >= 0x40 && byte <= 0x7E) return 0;
        return take_plain(d, byte, now, codes);
    case decoding_mouse:
        if (take_mouse_byte(d, byte)) {
            if (d.left == 0 && !d.in_character) d.state = decoding_none;
            return 0;
        }
        d.state = decoding_none;
        return take_plain(d, byte, now, codes);
    case decoding_utf8:
        if (byte < 0x80 || byte > 0xBF) {  // cut short: that character is lost, this byte is not
            d.state = decoding_none;
            return take_plain(d, byte, now, codes);
        }
        d.character = d.character << 6 | (byte & 0x3F);
        if (--d.left > 0) return 0;
        d.state = decoding_none;
        if (d.character < d.least || (d.character >= 0xD800 && d.character <= 0xDFFF) || d.character > 0x10FFFF)
            return 0;
        int code = cp866_of(d.character);
        if (code < 0) return 0;
        codes[0] = code;
        return 1;
    }
    return take_plain(d, byte, now, codes);
}

int decode_key_wait(KeyDecoder& d, int64_t now, int* codes) {
    if (d.state != decoding_escape || now - d.began < escape_digit_ns) return 0;
    d.state = decoding_none;
    codes[0] = key_escape;
    return 1;
}

int64_t decoder_due(const KeyDecoder& d) { return d.state == decoding_escape ? d.began + escape_digit_ns : 0; }

// ---- The codes typed ahead --------------------------------------------------

static int& typed_at(TypedKeys& keys, int i) { return keys.codes[(keys.head + i) % typed_ahead_capacity]; }

int typed_code(const TypedKeys& keys, int i) { return keys.codes[(keys.head + i) % typed_ahead_capacity]; }

// The oldest whole key goes; a key half read keeps its second code for its reader.
static void drop_oldest(TypedKeys& keys) {
    int kept = keys.second_due ? 1 : 0;
    int length = typed_code(keys, kept) == key_extended && kept + 1 < keys.count ? 2 : 1;
    if (kept) typed_at(keys, length) = typed_code(keys, 0);
    keys.head = (keys.head + length) % typed_ahead_capacity;
    keys.count -= length;
}

void type_key(TypedKeys& keys, const int* codes, int count) {
    while (keys.count + count > typed_ahead_capacity) drop_oldest(keys);
    for (int i = 0; i < count; ++i) typed_at(keys, keys.count++) = codes[i];
}

void type_codes(TypedKeys& keys, const int* codes, int count) {
    for (int i = 0; i < count;) {
        int length = codes[i] == key_extended && i + 1 < count ? 2 : 1;
        type_key(keys, codes + i, length);
        i += length;
    }
}

int take_typed(TypedKeys& keys) {
    int code = typed_code(keys, 0);
    keys.head = (keys.head + 1) % typed_ahead_capacity;
    --keys.count;
    keys.second_due = code == key_extended && !keys.second_due;
    return code;
}
