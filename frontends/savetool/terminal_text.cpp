/*
 * Copies a text one UTF-8 sequence at a time, replacing control characters with visible escapes.
 * Each pass decodes the sequence at the front, appends it or its escape, and drops it from the
 * view until nothing is left.
 */
#include "terminal_text.h"

#include <cstdio>

namespace savetool {

namespace {

// Length of the UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t sequenceLength(std::string_view text, char32_t& codePoint) {
    // Reads the first byte unchecked, so text must not be empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    // Strips the length marker from the lead byte: 0xC3 has length 2, 0x7F >> 2 is 0x1F, and 0x03
    // remains.
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next >> 6) != 0x2) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Indexed by length. A code point below its entry is an overlong form, such as C0 80 for zero.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

void appendHexBytes(std::string& out, std::string_view bytes) {
    for (unsigned char byte : bytes) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        out += escaped;
    }
}

}  // namespace

std::string terminalSafe(std::string_view text, TextKind kind) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        std::size_t length = sequenceLength(text, codePoint);
        if (length == 0) {
            // Escaping a single byte lets decoding resume at the next one, so a valid character
            // after a broken sequence survives.
            appendHexBytes(out, text.substr(0, 1));
            length = 1;
        } else if (!isControl(codePoint)) {
            out.append(text.substr(0, length));
        } else if (kind == TextKind::json) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(codePoint));
            out += escaped;
        } else {
            appendHexBytes(out, text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace savetool
