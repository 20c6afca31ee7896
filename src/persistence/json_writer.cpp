/*
 * Formats single values as JSON text. Integers go straight through to_chars, while floats are
 * split into decimal digits and an exponent, rounded twice and put together again in plain or
 * exponent notation. Strings are walked by code point and come out as pure ASCII, with surrogate
 * pairs where needed. The result is meant for json_reader, which accepts the forms used here
 * beyond strict JSON.
 */
#include "persistence/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "persistence/utf8.h"
#include "platform/float_text.h"

namespace persistence {

namespace {

template <class Integer>
std::string integerText(Integer value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
    // out of room and its error code is not checked.
    std::array<char, 24> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// A double split into its significant digits (no trailing zeros) and the decimal
// exponent of the first digit.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Takes scientific text apart: 1500 with count 7 is "1.500000e+03", which leaves the digits "15"
// and exponent 3. The count includes the digit before the point, hence count - 1 decimals.
DecimalDigits significantDigits(double value, int count) {
    const std::string scientific = platform::scientificText(value, count - 1);
    std::string_view text(scientific);
    DecimalDigits decimal;
    if (text.front() == '-') {
        decimal.negative = true;
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') decimal.digits += c;
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
    std::string_view exponent = text.substr(e + 1);
    // from_chars accepts a minus sign but no plus, so the plus has to go first.
    if (exponent.front() == '+') exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.exponent);
    return decimal;
}

// Places the point by the exponent of the first digit. Digits "25" give "0.0025" for exponent -3,
// "2500" for 3 and "2.5" for 0. Whole numbers get no point here; floatText adds ".0".
std::string plainNotation(const DecimalDigits& d) {
    std::string text = d.negative ? "-" : "";
    const int digitCount = static_cast<int>(d.digits.size());
    if (d.exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        text += d.digits;
    } else if (d.exponent + 1 >= digitCount) {
        text += d.digits;
        text.append(static_cast<std::size_t>(d.exponent + 1 - digitCount), '0');
    } else {
        text += d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1));
        text += '.';
        text += d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
    }
    return text;
}

std::string exponentNotation(const DecimalDigits& d) {
    std::string text = d.negative ? "-" : "";
    text += d.digits.front();
    if (d.digits.size() > 1) {
        text += '.';
        text += d.digits.substr(1);
    }
    text += d.exponent < 0 ? "E-" : "E+";
    std::string exponent = integerText(std::abs(d.exponent));
    // Pads to two digits: 0.000015 becomes "1.5E-05".
    if (exponent.size() < 2) exponent.insert(0, "0");
    return text + exponent;
}

void appendUnicodeEscape(std::string& out, char32_t unit) {
    constexpr std::string_view hex = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
}

// The backslash sequence of an ASCII character, or nothing when it is written as is.
std::string_view escapeOf(char c) {
    switch (c) {
        case '\0': return "\\0";
        case '\a': return "\\a";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\f': return "\\f";
        case '\r': return "\\r";
        case '"': return "\\\"";
        case '\\': return "\\\\";
        default: return {};
    }
}

}  // namespace

std::string jsonOf(bool value) { return value ? "true" : "false"; }
std::string jsonOf(std::int32_t value) { return integerText(value); }
std::string jsonOf(std::int64_t value) { return integerText(value); }
std::string jsonOf(float value) { return floatText(value); }

std::string floatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero too: the sign of zero carries no meaning in a save.
    if (value == 0) return "0.0";

    // The first rounding drops the digits a float holds only as noise: 123456789 is stored as
    // 123456792 and rounds to digits "1234568" with exponent 8.
    const DecimalDigits seven = significantDigits(static_cast<double>(value), 7);
    // The digits read as a whole number, scaled by the exponent of the last digit.
    const int lastDigitExponent = seven.exponent - static_cast<int>(seven.digits.size()) + 1;
    // The same example has last digit exponent 8 - 7 + 1 = 2, so "1234568e2" is parsed back as
    // 123456800 and printed as "123456800.0".
    const std::string sevenText = (seven.negative ? "-" : "") + seven.digits + "e" + integerText(lastDigitExponent);
    const double rounded = platform::parseDouble(sevenText).value_or(0);

    const DecimalDigits printed = significantDigits(rounded, 15);
    const bool plain = printed.exponent >= -4 && printed.exponent < 15;
    std::string text = plain ? plainNotation(printed) : exponentNotation(printed);
    // Without a point or exponent the reader would take the text for an integer.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

std::string jsonOf(const std::optional<std::string>& text) {
    if (!text) return "null";
    std::string out;
    out.reserve(text->size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < text->size()) {
        const char c = (*text)[pos];
        if (static_cast<unsigned char>(c) < 0x80) {
            const auto escape = escapeOf(c);
            if (escape.empty()) out += c;
            else out += escape;
            ++pos;
            continue;
        }
        char32_t codePoint = 0xFFFD;
        // On failure pos must still move on by one byte, or the loop would never end.
        if (auto decoded = nextCodePoint(*text, pos)) codePoint = *decoded;
        else ++pos;
        if (codePoint >= 0x10000) {
            // Splits the offset into two 10-bit halves: U+1F600 has offset 0xF600, giving d83d and
            // de00.
            const char32_t offset = codePoint - 0x10000;
            appendUnicodeEscape(out, 0xD800 + (offset >> 10));
            appendUnicodeEscape(out, 0xDC00 + (offset & 0x3FF));
        } else {
            appendUnicodeEscape(out, codePoint);
        }
    }
    out += '"';
    return out;
}

}  // namespace persistence
