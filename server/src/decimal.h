#pragma once
// Scores and money travel as decimal strings: 64-bit values are not exact in
// JavaScript numbers. This is the one parser and writer of that form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pfs {

// 1 to 19 ASCII digits, no sign, no leading zero (but "0"), at most INT64_MAX.
std::optional<std::int64_t> parseScore(std::string_view text);
std::string scoreText(std::int64_t score);

}  // namespace pfs
