#pragma once
// Turns the TYPE and VALUE words of the save tool into the JSON text of a value.
#include <optional>
#include <string>

namespace savetool {

// The word that stands for a missing text (null) in place of a text VALUE.
inline constexpr std::string_view nullTextWord = "--null";

struct ValueArgument {
    std::optional<std::string> json;  // the value's compact JSON text
    std::string error;                // why TYPE or VALUE is not acceptable
};

// TYPE is one of bool, int, long, float, text; a text VALUE is taken as it is.
ValueArgument jsonOfArgument(const std::string& type, const std::string& value);

}  // namespace savetool
