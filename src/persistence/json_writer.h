#pragma once
// Compact JSON texts of the five value types a save file can hold.
#include <cstdint>
#include <optional>
#include <string>

namespace persistence {

std::string jsonOf(bool value);
std::string jsonOf(std::int32_t value);
std::string jsonOf(std::int64_t value);
// The float rounded to 7 significant digits, then printed as a double with up to
// 15 significant digits (see floatText).
std::string jsonOf(float value);
// A missing text is the literal null. Every character from U+0080 up is written as
// \u escapes of its UTF-16 code units; the text is expected to be UTF-8 (a stray
// invalid byte is written as U+FFFD rather than producing an unreadable file).
std::string jsonOf(const std::optional<std::string>& text);

// Plain notation for magnitudes from 0.0001 up to 10^15, otherwise an exponent with
// a capital E, a sign and at least two digits; ".0" is added to whole numbers.
std::string floatText(float value);

}  // namespace persistence
