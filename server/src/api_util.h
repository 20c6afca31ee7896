#pragma once
// Small helpers shared by the handlers of api_*.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api.h"

namespace pfs {

inline constexpr std::int64_t kChallengeSeconds = 120;
inline constexpr std::int64_t kLinkCodeSeconds = 600;
inline constexpr std::size_t kLinkCodeCharacters = 8;
inline constexpr std::size_t kRecoveryCodeCharacters = 20;

[[noreturn]] void refuse(int status, std::string code, std::string message,
                         nlohmann::json extra = nlohmann::json::object());
[[noreturn]] void invalidField(const std::string& field, const std::string& message);

// A string field of the body; refuses a missing (when required) or non-string one.
std::optional<std::string> stringField(const nlohmann::json& body, const std::string& field, bool required);

// Leaderboard and achievement ids: 1 to 64 of A-Z a-z 0-9 _ . -
bool wellFormedId(std::string_view id);
std::optional<std::int64_t> positiveInteger(std::string_view text);
// A query parameter as an integer in [min, max]; `fallback` when absent.
std::int64_t queryInteger(const Request& r, const std::string& name, std::int64_t fallback, std::int64_t min,
                          std::int64_t max);
PeriodSpan queryPeriod(const Request& r, std::int64_t now);

// A player's name as shown: the display name, or "Player" and the id without one.
std::string shownName(std::int64_t player, const std::string& name);
nlohmann::json rowJson(const BoardRow& row, std::int64_t own);

}  // namespace pfs
