#pragma once
// The little UTF-8 handling the save files need: strict validation, walking code
// points, and writing one back.
#include <optional>
#include <string>
#include <string_view>

namespace persistence {

// Rejects overlong forms, surrogates and code points above U+10FFFF.
bool isValidUtf8(std::string_view text);

// The code point starting at pos, advancing pos past it; nothing (pos unchanged)
// when the bytes there are not a valid UTF-8 sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& pos);

void appendUtf8(std::string& out, char32_t codePoint);

inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The text without one leading byte-order mark, if it has one.
inline std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with(byteOrderMark) ? text.substr(byteOrderMark.size()) : text;
}

}  // namespace persistence
