/*
 * Decodes UTF-8 one character at a time, for a yes-or-no check and for display. Both public
 * functions walk the text with the same strict decoder, whose length of 0 marks a bad byte: the
 * check stops there, while the display writes that byte as an escape and goes on with the next.
 */
#include "common/Text.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {

// The character at `i` and its length in bytes; a length of 0 for bytes that begin none.
struct Character {
    std::uint32_t code = 0;
    std::size_t length = 0;
};

Character characterAt(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t extra = (lead >> 5) == 6    ? 1
                              : (lead >> 4) == 14 ? 2
                              : (lead >> 3) == 30 ? 3
                                                  : 0;
    // The lead byte and all its continuation bytes must still be in the text, so a character cut
    // off at the end counts as invalid.
    if (extra == 0 || text.size() - i <= extra)
        return {};
    // Keeps the lead byte's payload bits: five, four or three for one, two or three extra bytes.
    // E2 82 AC starts with 2, then becomes 0x82, then 0x20AC.
    std::uint32_t code = lead & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return {};
        code = code << 6 | (next & 0x3Fu);
    }
    // The smallest code that needs each length. C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    static const std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {code, extra + 1};
}

bool hidden(std::uint32_t code) {
    if (code == '\n' || code == '\t')
        return false;
    return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x200E && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

std::string escaped(const char* form, std::uint32_t value) {
    // Room for the longest form used, six characters and the terminating zero.
    char text[12];
    std::snprintf(text, sizeof text, form, unsigned(value));
    return text;
}

} // namespace

bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const Character c = characterAt(text, i);
        if (c.length == 0)
            return false;
        i += c.length;
    }
    return true;
}

std::string shownText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const Character c = characterAt(text, i);
        // A bad byte moves `i` on by one inside the call and the zero length below adds nothing,
        // so the loop always advances. A cut-off E2 82 shows as \xE2\x82.
        if (c.length == 0)
            out += escaped("\\x%02X", static_cast<unsigned char>(text[i++]));
        else if (hidden(c.code))
            out += escaped(c.code < 0x100 ? "\\x%02X" : "\\u%04X", c.code);
        else
            out.append(text, i, c.length);
        i += c.length;
    }
    return out;
}

} // namespace host
