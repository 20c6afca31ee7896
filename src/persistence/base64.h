#pragma once
// Base64 with the standard alphabet ("+", "/") and "=" padding, no line breaks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace persistence {

std::string base64Encode(std::span<const std::uint8_t> bytes);

// Strict about the alphabet and the padding, but skips ASCII whitespace anywhere,
// as files edited by hand or copied through a terminal often end in a line break.
// Nothing when the text is not Base64.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace persistence
