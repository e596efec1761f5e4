// The terminal's key decoder and its queue of typed-ahead codes, without a
// terminal: byte sequences as xterm, the linux console, rxvt and tmux send them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "terminal/key_decoder.h"

namespace {

constexpr int64_t ms = 1000000;
constexpr int64_t start_ns = 5000 * ms;
const std::string nul(1, '\0');

// Each read's bytes at one time, reads apart_ns apart; what waiting has
// completed is taken after each read, as the terminal does.
std::vector<int> decoded(const std::vector<std::string>& reads, int64_t apart_ns = 1 * ms) {
    KeyDecoder decoder{};
    std::vector<int> out;
    int codes[key_codes_most];
    int64_t now = start_ns;
    for (const std::string& read : reads) {
        for (char byte : read) {
            int n = decode_key_byte(decoder, static_cast<uint8_t>(byte), now, codes);
            out.insert(out.end(), codes, codes + n);
        }
        int n = decode_key_wait(decoder, now, codes);
        out.insert(out.end(), codes, codes + n);
        now += apart_ns;
    }
    return out;
}

std::string shown(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c == 27) text += "ESC ";
        else if (c < 32 || c >= 127) text += "\\x" + std::to_string(c) + " ";
        else text += std::string(1, char(c)) + " ";
    }
    return text;
}

struct KeyCase {
    std::vector<std::string> reads;
    std::vector<int> codes;
    int64_t apart_ns = 0;  // 0: a millisecond
};

const KeyCase key_cases[] = {
    // Arrows: normal and application cursor keys, modifiers, rxvt's own.
    {{"\x1b[A"}, {0, 72}}, {{"\x1b[B"}, {0, 80}}, {{"\x1b[C"}, {0, 77}}, {{"\x1b[D"}, {0, 75}},
    {{"\x1bOA"}, {0, 72}}, {{"\x1bOB"}, {0, 80}}, {{"\x1bOC"}, {0, 77}}, {{"\x1bOD"}, {0, 75}},
    {{"\x1b[1;2A"}, {0, 72}},   // Shift keeps an arrow an arrow, as on the PC
    {{"\x1b[1;5D"}, {0, 115}},  // Ctrl-Left
    {{"\x1b[1;3B"}, {0, 160}},  // Alt-Down
    {{"\x1b[1;9C"}, {0, 157}},  // Meta counts as Alt
    {{"\x1b[a"}, {0, 72}}, {{"\x1bOc"}, {0, 116}},
    // F1 and F10 in their encodings: xterm, vt220, the linux console, rxvt.
    {{"\x1bOP"}, {0, 59}}, {{"\x1b[11~"}, {0, 59}}, {{"\x1b[[A"}, {0, 59}},
    {{"\x1b[1;2P"}, {0, 84}}, {{"\x1bO2P"}, {0, 84}}, {{"\x1b[1;5P"}, {0, 94}},
    {{"\x1b[21~"}, {0, 68}}, {{"\x1b[21;2~"}, {0, 93}}, {{"\x1b[21;5~"}, {0, 103}},
    {{"\x1b[21;3~"}, {0, 113}}, {{"\x1b[34~"}, {0, 93}},
    {{"\x1bOQ"}, {0, 60}}, {{"\x1b[[E"}, {0, 63}}, {{"\x1b[15~"}, {0, 63}}, {{"\x1b[20~"}, {0, 67}},
    {{"\x1b[23~"}, {0, 133}}, {{"\x1b[24;5~"}, {0, 138}},
    // The grey keys and the keypad.
    {{"\x1b[H"}, {0, 71}}, {{"\x1bOH"}, {0, 71}}, {{"\x1b[1~"}, {0, 71}}, {{"\x1b[7~"}, {0, 71}},
    {{"\x1b[F"}, {0, 79}}, {{"\x1b[4~"}, {0, 79}}, {{"\x1b[8~"}, {0, 79}}, {{"\x1b[2~"}, {0, 82}},
    {{"\x1b[3~"}, {0, 83}}, {{"\x1b[5~"}, {0, 73}}, {{"\x1b[6~"}, {0, 81}}, {{"\x1b[6;5~"}, {0, 118}},
    {{"\x1b[E"}, {0, 76}}, {{"\x1b[G"}, {0, 76}}, {{"\x1bOE"}, {0, 76}}, {{"\x1b[Z"}, {0, 15}},
    {{"\x1bOM"}, {13}}, {{"\x1bOp"}, {'0'}}, {{"\x1bOy"}, {'9'}}, {{"\x1bOk"}, {'+'}},
    // Plain bytes.
    {{"\r"}, {13}}, {{"\n"}, {13}}, {{"\x7f"}, {8}}, {{"\b"}, {8}}, {{"\t"}, {9}},
    {{"x5 "}, {120, 53, 32}}, {{"\x13\x11"}, {19, 17}},
    {{nul + "x"}, {120}},  // Ctrl-Space: nothing, and no extended key of the x
    // Escape and a digit, Escape and another key.
    {{"\x1b" "1"}, {0, 59}}, {{"\x1b" "0"}, {0, 68}}, {{"\x1bx"}, {27, 120}}, {{"\x1b\r"}, {27, 13}},
    {{"\x1b\x1b[A"}, {27, 0, 72}}, {{"\x1b" "5"}, {27, 53}},
    {{"\x1b", "0"}, {0, 68}, 300 * ms}, {{"\x1b", "1"}, {0, 59}, 999 * ms},
    {{"\x1b", "0"}, {27, 48}, 1000 * ms},  // the second is up: Escape, then a digit
    {{"\x1b", "x"}, {27, 120}, 300 * ms},
    {{"\x1b", "[A"}, {27, '[', 'A'}, 600 * ms},  // a person's Escape then [
    {{"\x1b", "\x1b[D"}, {27, 0, 75}, 300 * ms},
    // Split reads: one sequence in two, or in three, as a slow link splits them.
    {{"\x1b", "[A"}, {0, 72}}, {{"\x1b", "[B"}, {0, 80}, 300 * ms}, {{"\x1b", "[", "B"}, {0, 80}, 499 * ms},
    {{"\x1b", "[2", "1~"}, {0, 68}, 400 * ms}, {{"\x1b", "OP"}, {0, 59}, 450 * ms}, {{"\x1b[", "A"}, {0, 72}}, {{"\x1bO", "P"}, {0, 59}},
    {{"\x1b[2", "1~"}, {0, 68}}, {{"\x1b[21", "~x"}, {0, 68, 120}}, {{"\x1b[1;", "2A"}, {0, 72}},
    {{"\x1b[<0;10", ";10Mx"}, {120}}, {{"\x1b[M ", "!!x"}, {120}},
    {{"\xd0", "\xb6"}, {166}}, {{"\xe2\x84", "\x96"}, {252}},
    // Left unfinished: given up, and what comes later is a key of its own.
    {{"\x1b[2", "x"}, {120}, 600 * ms}, {{"\x1b[M ", "x"}, {120}, 600 * ms}, {{"\xd0", "x"}, {120}, 600 * ms},
    {{"\x1b[", "B"}, {'B'}, 501 * ms},
    // No keys: swallowed whole, the x after them read.
    {{"\x1b[2;99Px"}, {120}}, {{"\x1bO~x"}, {120}}, {{"\x1b[5@x"}, {120}}, {{"\x1b[0 qx"}, {120}},
    {{"\x1b[?1;2cx"}, {120}}, {{"\x1b[>0;95;0cx"}, {120}}, {{"\x1b[200~x"}, {120}},
    {{"\x1b[99~x"}, {120}}, {{"\x1b[1;99Ax"}, {120}}, {{"\x1b[2Ax"}, {120}}, {{"\x1b[1;2;3Ax"}, {120}},
    {{"\x1bO1;2;3Px"}, {120}}, {{"\x1bO5Mx"}, {120}}, {{"\x1b[Ix"}, {120}}, {{"\x1b[Ox"}, {120}},
    {{"\x1b[4:3Ax"}, {120}}, {{"\x1b[99999999999~x"}, {120}}, {{"\x1b[[Zx"}, {120}},
    // A control byte inside a sequence ends it and is a key.
    {{"\x1b[2\r"}, {13}}, {{"\x1b[1;\x1b[B"}, {0, 80}},
    // Mouse reports: X10, its UTF-8 form, raw high bytes, SGR, urxvt.
    {{"\x1b[M !!x"}, {120}}, {{"\x1b[M \xc3\xa0!x"}, {120}}, {{"\x1b[M \xa0!x"}, {120}},
    {{"\x1b[M \xd0!x"}, {120}}, {{"\x1b[M !\xd0x"}, {120}}, {{"\x1b[M !\xd0\x80x"}, {120}}, {{"\x1b[Mx\x1b\x1bq"}, {'q'}},
    {{"\x1b[<0;10;10Mx"}, {120}}, {{"\x1b[<0;10;10mx"}, {120}}, {{"\x1b[32;10;10Mx"}, {120}},
    // UTF-8: Cyrillic as CP866; what CP866 lacks, and what is no UTF-8, is nothing.
    {{"жЖъ"}, {166, 134, 234}}, {{"АЯапрёЁ№"}, {128, 159, 160, 175, 224, 241, 240, 252}},
    {{"éx"}, {120}}, {{"€x"}, {120}}, {{"\xf0\x9f\x98\x80x"}, {120}},
    {{"\xc0\x80x"}, {120}}, {{"\xe0\x80\xb6x"}, {120}}, {{"\xed\xa0\x80x"}, {120}},
    {{"\xd0x"}, {120}}, {{"\xb6x"}, {120}}, {{"\xff\xfex"}, {120}},
};

TEST(KeyDecoder, ByteSequencesBecomePcCodes) {
    for (const KeyCase& c : key_cases) {
        std::string trace;
        for (const std::string& read : c.reads) trace += "[" + shown(read) + "] ";
        int64_t apart = c.apart_ns ? c.apart_ns : 1 * ms;
        EXPECT_EQ(decoded(c.reads, apart), c.codes) << trace << apart / ms << " ms apart";
    }
}

// Whatever the final byte, a sequence with parameters that name no key, or with
// an intermediate byte, gives nothing and takes nothing after it.
TEST(KeyDecoder, EveryFinalByteEndsASequenceThatNamesNoKey) {
    for (int final = 0x40; final <= 0x7E; ++final) {
        std::string f(1, char(final));
        for (const std::string& sequence : {"\x1b[9;9" + f, "\x1b[1 " + f, "\x1b[0 " + f, "\x1bO9;9" + f,
                                            "\x1bO " + f, "\x1b[?5" + f, "\x1b[<1;2;3" + f}) {
            EXPECT_EQ(decoded({sequence + "x"}), std::vector<int>{120}) << shown(sequence);
            EXPECT_EQ(decoded({sequence, "x"}), std::vector<int>{120}) << shown(sequence) << " then x apart";
        }
    }
}

// A lone Escape waits its second for a digit, then is 27; a digit after that is a digit.
TEST(KeyDecoder, ALoneEscapeIsGivenWhenItsSecondIsUp) {
    KeyDecoder decoder{};
    int codes[key_codes_most];
    EXPECT_EQ(decoder_due(decoder), 0);
    EXPECT_EQ(decode_key_byte(decoder, 27, start_ns, codes), 0);
    EXPECT_EQ(decoder_due(decoder), start_ns + escape_digit_ns);
    EXPECT_EQ(decode_key_wait(decoder, start_ns + 999 * ms, codes), 0);
    ASSERT_EQ(decode_key_wait(decoder, start_ns + escape_digit_ns, codes), 1);
    EXPECT_EQ(codes[0], key_escape);
    EXPECT_EQ(decoder_due(decoder), 0);
    EXPECT_EQ(decode_key_wait(decoder, start_ns + 5 * escape_digit_ns, codes), 0) << "given once";
    ASSERT_EQ(decode_key_byte(decoder, '1', start_ns + escape_digit_ns + ms, codes), 1);
    EXPECT_EQ(codes[0], '1');
}

// ---- The codes typed ahead --------------------------------------------------

void type_arrow(TypedKeys& keys, int code) {
    const int arrow[2] = {key_extended, code};
    type_key(keys, arrow, 2);
}

const int arrows[4] = {key_up, key_right, key_down, key_left};

TEST(TypedKeys, AFullQueueKeepsTheNewestWholeKeysInOrder) {
    static TypedKeys keys{};
    constexpr int held = typed_ahead_capacity / 2;  // arrows that fill it
    for (int i = 0; i < held; ++i) type_arrow(keys, arrows[i % 4]);
    ASSERT_EQ(keys.count, typed_ahead_capacity) << "none lost while there is room";
    for (int i = 0; i < held; ++i) {
        EXPECT_EQ(typed_code(keys, 2 * i), key_extended);
        ASSERT_EQ(typed_code(keys, 2 * i + 1), arrows[i % 4]) << i;
    }

    // More: each oldest arrow gives way whole, and the F10 typed last gets in.
    type_arrow(keys, key_up);
    const int space = ' ';
    type_key(keys, &space, 1);
    type_arrow(keys, key_f10);
    EXPECT_EQ(keys.count, typed_ahead_capacity - 1);
    for (int i = 0; i + 1 < keys.count - 3; i += 2) {
        EXPECT_EQ(typed_code(keys, i), key_extended) << i;
        ASSERT_EQ(typed_code(keys, i + 1), arrows[(i / 2 + 3) % 4]) << "from the fourth arrow on, at " << i;
    }
    EXPECT_EQ(typed_code(keys, keys.count - 4), key_up);
    EXPECT_EQ(typed_code(keys, keys.count - 3), ' ');
    EXPECT_EQ(typed_code(keys, keys.count - 2), key_extended);
    EXPECT_EQ(typed_code(keys, keys.count - 1), key_f10);
}

// A key whose first code the game has read keeps its second code for it.
TEST(TypedKeys, AKeyHalfReadKeepsItsSecondCode) {
    static TypedKeys keys{};
    for (int i = 0; i < typed_ahead_capacity / 2; ++i) type_arrow(keys, arrows[i % 4]);
    EXPECT_EQ(take_typed(keys), key_extended);
    type_arrow(keys, key_f10);
    type_arrow(keys, key_f1);
    EXPECT_EQ(take_typed(keys), key_up) << "the read key's second code";
    EXPECT_EQ(take_typed(keys), key_extended);
    EXPECT_EQ(take_typed(keys), key_left) << "the second and third arrows gave way";
    EXPECT_EQ(keys.count, typed_ahead_capacity - 4);
    EXPECT_EQ(typed_code(keys, keys.count - 3), key_f10);
    EXPECT_EQ(typed_code(keys, keys.count - 1), key_f1);
}

}  // namespace
