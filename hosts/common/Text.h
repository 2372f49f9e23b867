// UTF-8 as the hosts take it from a file's chunks: checked strictly (no overlong forms, no
// surrogates, nothing past U+10FFFF), and made safe to show on a terminal or in a window.
#pragma once

#include <string>

namespace host {

bool validUtf8(const std::string& text);

// `text` with every control character (C0 but line feed and tab, DEL, C1), every byte that is no
// part of a UTF-8 character, and the characters that reorder or break lines written as "\xNN" or
// "\uNNNN", so that no byte of a file can move a terminal's cursor, retitle it or clear it.
std::string shownText(const std::string& text);

} // namespace host
