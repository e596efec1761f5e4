// Code page 866 and its Unicode glyphs, as a PC in Russian text mode shows them.
#include "console/console.h"

// Turns UTF-8 text into the one-byte codes of the page and gives the glyph for each code.
// utf8_to_cp866 has decode_utf8 take one character off the text, then looks for that character in
// this table; the index where it stands is the code. The order of the entries is therefore the
// mapping itself, and moving one changes both directions. ASCII codes 32 to 126 stand at their own
// values. What cannot be decoded or found becomes a question mark.
const char32_t cp866_unicode[256] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 128..175: А..Я, а..п
    U'\u0410', U'\u0411', U'\u0412', U'\u0413', U'\u0414', U'\u0415', U'\u0416', U'\u0417',
    U'\u0418', U'\u0419', U'\u041A', U'\u041B', U'\u041C', U'\u041D', U'\u041E', U'\u041F',
    U'\u0420', U'\u0421', U'\u0422', U'\u0423', U'\u0424', U'\u0425', U'\u0426', U'\u0427',
    U'\u0428', U'\u0429', U'\u042A', U'\u042B', U'\u042C', U'\u042D', U'\u042E', U'\u042F',
    U'\u0430', U'\u0431', U'\u0432', U'\u0433', U'\u0434', U'\u0435', U'\u0436', U'\u0437',
    U'\u0438', U'\u0439', U'\u043A', U'\u043B', U'\u043C', U'\u043D', U'\u043E', U'\u043F',
    // 176..223: shades and box drawing, as in code page 437
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224..239: р..я
    U'\u0440', U'\u0441', U'\u0442', U'\u0443', U'\u0444', U'\u0445', U'\u0446', U'\u0447',
    U'\u0448', U'\u0449', U'\u044A', U'\u044B', U'\u044C', U'\u044D', U'\u044E', U'\u044F',
    // 240..255
    U'\u0401', U'\u0451', U'\u0404', U'\u0454', U'\u0407', U'\u0457', U'\u040E', U'\u045E',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u2116', U'\u00A4', U'\u25A0', U'\u00A0',
};

// Moves text past what it used, at least one byte, so a loop over damaged text still ends. At the
// terminating NUL it returns 0 and steps past it, so the caller must test for the end first.
static char32_t decode_utf8(const char*& text) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    char32_t c = s[0];
    int extra = 0;
    // The lead byte gives the sequence length and the top bits of the value. For the bytes D0 96,
    // c becomes 0x10 with one byte to follow, and the loop makes 0x10 * 64 + 0x16 = 0x416.
    if (c >= 0xF0) { c &= 0x07; extra = 3; }
    else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
    else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
    else if (c >= 0x80) { ++text; return U'?'; }  // stray continuation byte
    int used = 1;
    for (; used <= extra; ++used) {
        // A NUL is no continuation byte either, so a sequence cut off by the end of the string
        // stops here and the terminator is not passed.
        if ((s[used] & 0xC0) != 0x80) break;
        c = (c << 6) | (s[used] & 0x3F);
    }
    text += used;
    // A cut sequence gives one question mark for the bytes it used; the byte that broke it is
    // decoded next time.
    return used == extra + 1 ? c : U'?';
}

uint8_t utf8_to_cp866(const char*& text) {
    char32_t c = decode_utf8(text);
    if (c < 128) return static_cast<uint8_t>(c);
    // U+0416 is found at index 134, so that is its code.
    for (int code = 128; code < 256; ++code)
        if (cp866_unicode[code] == c) return static_cast<uint8_t>(code);
    // The pictures in codes 1..31 are tried last. Code 0 is left out: its glyph is a space, which
    // has already returned as ASCII 32.
    for (int code = 1; code < 32; ++code)
        if (cp866_unicode[code] == c) return static_cast<uint8_t>(code);
    return '?';
}
