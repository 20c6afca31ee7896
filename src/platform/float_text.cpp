/*
 * Turns floating-point numbers into text and text back into numbers, through to_chars and
 * from_chars where the library announces them and through strtod, strtof and snprintf elsewhere.
 * Both branches define parse, shortest and scientificText, so the four functions at the end work
 * with either. In the second branch shortest finds its digits by handing candidates to parse, so
 * parse has to accept what "%.*e" writes.
 */
#include "platform/float_text.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace platform {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

namespace {
// The number must fill the whole text: "1.5x" stops at the x and gives nothing, as do an empty
// text and a value out of range.
template <class F>
std::optional<F> parse(std::string_view text) {
    F value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template <class F>
std::string shortest(F value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}
}  // namespace

// The buffer bounds the precision: sign, first digit, point and exponent take up to 8 characters,
// and the rest is for decimals.
std::string scientificText(double value, int precision) {
    char buffer[512];
    return std::string(buffer,
                       std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision).ptr);
}

#else

namespace {
// strtod takes more than from_chars does: blanks, a plus sign, hexadecimal
// numbers, and the locale's decimal point; such texts are turned away first.
bool fromCharsSyntax(std::string_view text) {
    if (text.empty()) return false;
    std::string_view rest = text.front() == '-' ? text.substr(1) : text;
    if (rest.empty()) return false;
    // Letters pass so that "inf" and "nan" reach strtod; stray ones are caught by parse's check of
    // the end.
    for (char c : rest)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-' ||
              (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return !(rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) && rest.front() != '+';
}

template <class F>
std::optional<F> parse(std::string_view text) {
    if (!fromCharsSyntax(text)) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    // Cleared because strtod leaves errno alone on success: an old ERANGE would make the text
    // "inf" look like an overflow.
    errno = 0;
    F value{};
    if constexpr (sizeof(F) == sizeof(float)) value = std::strtof(copy.c_str(), &end);
    else value = std::strtod(copy.c_str(), &end);
    // Overflow is out of range, as from_chars says; underflow to a denormal is a value.
    if (end != copy.c_str() + copy.size() || (errno == ERANGE && std::isinf(value))) return std::nullopt;
    return value;
}

template <class F>
std::string shortest(F value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The fewest significant digits that read back exactly, then to_chars'
    // choice: plain notation unless scientific is shorter.
    char buffer[64];
    // 17 significant digits identify any double, so the last try always serves; 0.1 already stops
    // at "1e-01".
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
        const auto back = parse<F>(buffer);
        if (back && *back == value) break;
    }
    const std::string scientific(buffer);
    // Plain: the same digits written out without the exponent.
    const auto e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const std::string sign = std::signbit(value) ? "-" : "";
    std::string plain;
    const int count = static_cast<int>(digits.size());
    // 0.001 has digits "1" and exponent -3, so two zeros follow the point; 1500 has "15" and 3, so
    // two zeros are appended; 12.5 has "125" and 1, so the point goes after "12".
    if (exponent < 0) plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    else if (exponent + 1 >= count) plain = digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
    else plain = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." + digits.substr(static_cast<std::size_t>(exponent + 1));
    std::string sci = digits.substr(0, 1);
    if (count > 1) sci += "." + digits.substr(1);
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    sci += exponentText;
    if (value == 0) plain = "0";
    // A tie goes to plain: 0.001 stays as it is against "1e-03", while 100000 becomes "1e+05".
    return sign + (sci.size() < plain.size() ? sci : plain);
}
}  // namespace

std::string scientificText(double value, int precision) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    return buffer;
}

#endif

std::optional<double> parseDouble(std::string_view text) { return parse<double>(text); }
std::optional<float> parseFloat(std::string_view text) { return parse<float>(text); }
std::string shortestText(double value) { return shortest(value); }
std::string shortestText(float value) { return shortest(value); }

}  // namespace platform
