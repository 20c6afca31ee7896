#pragma once
// Floating-point numbers to text and back, exactly as std::to_chars and
// std::from_chars do them. Where the standard library lacks their
// floating-point forms (libc++ 13, the browser build's), the C library's
// correctly rounded printf and strtod stand in, with the same results.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The whole text as a number, in from_chars' syntax (no blanks, no leading
// plus, no hexadecimal); nothing when it is not one or out of range.
std::optional<double> parseDouble(std::string_view text);
std::optional<float> parseFloat(std::string_view text);

// The shortest text that reads back as the same value.
std::string shortestText(double value);
std::string shortestText(float value);

// Scientific notation with the given digits after the point ("1.2345e+03").
std::string scientificText(double value, int precision);

}  // namespace platform
