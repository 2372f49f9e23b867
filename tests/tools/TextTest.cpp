// UTF-8 as the hosts check it, and text made safe to show on a terminal or in a window.
#include <gtest/gtest.h>

#include <string>

#include "common/Text.h"

namespace {

// Table-driven checks of two text functions: validUtf8 has to accept or refuse whole strings, and
// shownText has to return an escaped form of its input. Each table pairs an input with its
// expected result, and one loop runs it.
TEST(Text, Utf8IsCheckedStrictly) {
    // The limits are tested from both sides: F4 8F BF BF is U+10FFFF and F4 90 80 80 would be
    // U+110000. C0 AF carries the bits of 0x2F, a slash that must be one byte; ED A0 80 would be
    // U+D800.
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"ASCII", "plain", true},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"the highest character", "\xF4\x8F\xBF\xBF", true},
        {"an overlong slash in two bytes", "\xC0\xAF", false},
        {"an overlong in three bytes", "\xE0\x80\xAF", false},
        {"an overlong in four bytes", "\xF0\x80\x80\xAF", false},
        {"a high surrogate", "\xED\xA0\x80", false},
        {"a low surrogate", "\xED\xBF\xBF", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lead byte past F4", "\xF5\x80\x80\x80", false},
        {"a cut character", "\xE2\x82", false},
        {"a lone continuation", "\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::validUtf8(c.text), c.valid);
    }
}

TEST(Text, ControlCharactersAreShownEscaped) {
    // Newline and tab pass unchanged. C2 9B decodes to U+009B and is shown by its code, \x9B, not
    // as two bytes; its literal is split because the hex escape would otherwise take in the 2.
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"\x1B]0;owned\x07\x1B[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"line\nnext\ttab", "line\nnext\ttab"},
        {"carriage\rreturn", "carriage\\x0Dreturn"},
        {"DEL\x7F", "DEL\\x7F"},
        {"C1 CSI \xC2\x9B"
         "2J",
         "C1 CSI \\x9B2J"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"right-to-left \xE2\x80\xAE"
         "txt",
         "right-to-left \\u202Etxt"},
        {"a stray byte \xFF", "a stray byte \\xFF"},
    };
    for (const auto& c : cases) {
        // The expected text names the case in a failure message.
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(host::shownText(c.text), c.shown);
    }
}

} // namespace
