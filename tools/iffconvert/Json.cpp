/*
 * Writes JSON straight into one string, with no tree behind it. A stack with one flag per open
 * bracket gives both the indentation and the decision whether a comma is due. Every key and value
 * passes through beforeValue, which places the separator, so callers only have to call in document
 * order and pair each begin with its end.
 */
#include "tools/iffconvert/Json.h"

#include <cstdio>

namespace convert {

void Json::newline() {
    out_ += '\n';
    out_.append(2 * empty_.size(), ' ');
}

void Json::beforeValue() {
    // A value right after its key stays on the key's line; the comma and line break were already
    // written for the key.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // The outermost value has nothing before it, so it gets neither a comma nor a new line.
    if (empty_.empty())
        return;
    if (!empty_.back())
        out_ += ',';
    empty_.back() = false;
    newline();
}

Json& Json::open(char bracket) {
    beforeValue();
    out_ += bracket;
    empty_.push_back(true);
    return *this;
}

Json& Json::close(char bracket) {
    const bool wasEmpty = empty_.back();
    // Popping before the line break puts the closing bracket at the parent's indentation. A
    // container that stayed empty gets no break and prints as [] or {}.
    empty_.pop_back();
    if (!wasEmpty)
        newline();
    out_ += bracket;
    // Closing the outermost bracket ends the text with a line break.
    if (empty_.empty())
        out_ += '\n';
    return *this;
}

Json& Json::key(const std::string& name) {
    beforeValue();
    quote(name);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

Json& Json::raw(const std::string& token) {
    beforeValue();
    out_ += token;
    return *this;
}

Json& Json::string(const std::string& text) {
    beforeValue();
    quote(text);
    return *this;
}

Json& Json::number(std::int64_t value) { return raw(std::to_string(value)); }

namespace {

// Bytes of a well-formed UTF-8 sequence starting at `i`, or 0.
std::size_t sequenceLength(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                               : lead >= 0xE0                ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
    // A sequence cut short by the end of the text counts as malformed, and the test keeps the loop
    // below inside the string.
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

// Text is UTF-8, as file names are here; a byte that is not part of a well-formed sequence
// becomes U+FFFD, so the output always parses.
void Json::quote(const std::string& text) {
    out_ += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = sequenceLength(text, i);
            if (length == 0) {
                // Only this one byte is used up, so the next is judged afresh: a three-byte
                // sequence cut after two bytes gives two replacements.
                out_ += "\\ufffd";
            } else {
                out_.append(text, i, length);
                // The loop's own increment steps over the last byte of the sequence.
                i += length - 1;
            }
        } else if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(byte));
            out_ += escaped;
        } else {
            out_ += c;
        }
    }
    out_ += '"';
}

} // namespace convert
