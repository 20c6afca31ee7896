#pragma once
// Reads the JSON of the game's data files (scenes, settings, language tables).
// Those files come from outside the program, so bad text must end in a message,
// never in an exception that escapes or in a stack overflow: numbers beyond the
// double range are refused, and so is nesting deeper than kMaxJsonNesting (the
// parser itself copes, but copying or walking such a value recurses per level).
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kMaxJsonNesting = 128;

// The value, or nothing with problem set ("not valid JSON: ...").
std::optional<nlohmann::json> parseJsonText(std::string_view text, std::string& problem);

// A regular file's JSON; problem names the path when it cannot be read.
std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& path, std::string& problem);

}  // namespace platform
