/*
 * Gives each non-negative score exactly one accepted spelling, the one scoreText writes.
 */
#include "decimal.h"

#include <charconv>
#include <limits>

namespace pfs {

std::optional<std::int64_t> parseScore(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    // from_chars accepts a minus sign, so "-5" has to be stopped here, before the conversion.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;  // past INT64_MAX
    return value;
}

std::string scoreText(std::int64_t score) { return std::to_string(score); }

}  // namespace pfs
