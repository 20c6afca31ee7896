/*
 * Decodes, checks and encodes UTF-8 one code point at a time. nextCodePoint() holds the rules, and
 * isValidUtf8() walks a text with it until the first failure. appendUtf8() goes the other way
 * without checking, so its caller must pass a valid code point.
 */
#include "persistence/utf8.h"

namespace persistence {

std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return static_cast<char32_t>(text[pos++]);

    int continuation = 0;
    char32_t value = 0;
    char32_t smallest = 0;  // below this the sequence is an overlong form
    if ((lead & 0xE0) == 0xC0) {
        continuation = 1, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation = 2, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation = 3, value = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte with no lead (0x80 to 0xBF) or a byte from 0xF8 up cannot begin a
        // sequence.
        return std::nullopt;
    }
    // Lead and continuation bytes must all be there: with continuation 2 and only 2 bytes left,
    // this stops the loop from reading past the end.
    if (text.size() - pos <= static_cast<std::size_t>(continuation)) return std::nullopt;
    for (int i = 1; i <= continuation; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = value << 6 | (byte & 0x3F);
    }
    // C0 80 decodes to 0, below its smallest of 0x80, and is refused here.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    pos += continuation + 1;
    return value;
}

bool isValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // ASCII runs are the common case in save files.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (!nextCodePoint(text, pos)) return false;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    auto put = [&](char32_t bits) { out += static_cast<char>(bits); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | codePoint >> 6);
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | codePoint >> 12);
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | codePoint >> 18);
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace persistence
