/*
 * Checks a name in two steps: the bytes are decoded strictly into code points, then each point is
 * judged, by an allow list within ASCII and a refuse list beyond it. The first problem found ends
 * the check and becomes the reason returned. Decoding comes first because the length limit counts
 * code points, not bytes.
 */
#include "display_name.h"

#include <cstdint>
#include <vector>

namespace pfs {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool decodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this many bytes. C0 80 decodes to 0, below 0x80, and
        // is refused as overlong.
        char32_t min = 0;
        if (lead < 0x80) { cp = lead; }
        else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; min = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; min = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; min = 0x10000; }
        else return false;
        // The last continuation byte must lie inside the text, or the loop below would read past
        // it: E2 82 alone gives 0 + 2 >= 2.
        if (i + static_cast<std::size_t>(extra) >= text.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xC0 | 0x29 =
            // 0xE9.
            cp = (cp << 6) | (next & 0x3F);
        }
        if (extra > 0 && cp < min) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool allowedAscii(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_' || c == '.' || c == '\'';
}

// Beyond ASCII: controls, invisible and space-like characters, format
// characters (bidirectional overrides, joiners, tags, variation selectors),
// private use and non-characters. Everything else may be a letter of some script.
bool refusedBeyondAscii(char32_t c) {
    struct Range { char32_t from, to; };
    static constexpr Range kRefused[] = {
        {0x0080, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
        {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x206F},
        {0x2800, 0x2800}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xE000, 0xF8FF}, {0xFE00, 0xFE0F},
        {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFF}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
        {0xF0000, 0x10FFFF},
    };
    for (const Range& r : kRefused)
        if (c >= r.from && c <= r.to) return true;
    // The mask catches the last two code points of every plane, such as 0x1FFFE and 0x1FFFF.
    return (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF);
}

}  // namespace

std::optional<std::string> displayNameProblem(std::string_view name) {
    std::vector<char32_t> characters;
    if (!decodeUtf8(name, characters)) return "not valid UTF-8";
    if (characters.empty()) return "empty";
    if (characters.size() > kNameMaxCharacters) return "longer than 24 characters";
    // front and back need the empty check above.
    if (characters.front() == ' ' || characters.back() == ' ') return "space at an end";
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return "control character";
            if (!allowedAscii(c)) return "character not allowed";
            if (c == ' ' && i > 0 && characters[i - 1] == ' ') return "two spaces in a row";
        } else if (refusedBeyondAscii(c)) {
            // 0x80 to 0x9F are controls too; 0xA0, the no-break space, gets the second reason.
            return c <= 0x9F ? "control character" : "invisible or format character";
        }
    }
    return std::nullopt;
}

}  // namespace pfs
