/*
 * Writes integers, money, decimals, percentages and dates by the texts of one language. fromTexts
 * overlays a table's entries on the defaults, and the const methods then build on each other:
 * integer groups the digits and sets the sign, money and percent put a finished number into a
 * pattern, and date fills its pattern one token after another. Signs are kept apart from
 * magnitudes, so digits are grouped without regard to them.
 */
#include "platform/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {
// A missing key leaves into untouched, which is how the defaults survive; a key present with an
// empty text does replace the default.
void take(const std::map<std::string, std::string>& texts, const char* key, std::string& into) {
    if (auto it = texts.find(key); it != texts.end()) into = it->second;
}

// Runs of blanks yield no empty words, so extra spaces in the month list do not shift the months.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto blank = text.find(' ', start);
        const auto end = blank == std::string_view::npos ? text.size() : blank;
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string twoDigits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// The digits of a magnitude, grouped by threes from the right.
std::string grouped(std::uint64_t magnitude, const std::string& separator) {
    const std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where the digits left are a multiple of three: for 24332 that is at i =
        // 2, giving "24,332". The test on i keeps one from leading the number.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::uint64_t magnitudeOf(std::int64_t value) {
    // Also the most negative value, whose magnitude has no signed form.
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}
}  // namespace

// Inserted values are not searched again within one call, so a value containing its own token
// cannot loop. The token has at least its two braces, so each match moves from forward.
std::string fillPattern(std::string_view pattern, std::string_view name, std::string_view value) {
    const std::string token = "{" + std::string(name) + "}";
    std::string out;
    std::size_t from = 0;
    while (true) {
        const auto at = pattern.find(token, from);
        if (at == std::string_view::npos) break;
        out.append(pattern.substr(from, at - from));
        out.append(value);
        from = at + token.size();
    }
    out.append(pattern.substr(from));
    return out;
}

NumberFormat NumberFormat::fromTexts(const std::map<std::string, std::string>& texts) {
    NumberFormat format;
    take(texts, "format.group", format.group_);
    take(texts, "format.decimal", format.decimal_);
    take(texts, "format.minus", format.minus_);
    take(texts, "format.plus", format.plus_);
    take(texts, "format.money", format.money_);
    take(texts, "format.percent", format.percent_);
    take(texts, "format.date", format.date_);
    if (auto it = texts.find("format.months"); it != texts.end()) format.months_ = words(it->second);
    return format;
}

std::string NumberFormat::integer(std::int64_t value) const {
    std::string digits = grouped(magnitudeOf(value), group_);
    return value < 0 ? minus_ + digits : digits;
}

std::string NumberFormat::signedInteger(std::int64_t value) const {
    return value > 0 ? plus_ + integer(value) : integer(value);
}

std::string NumberFormat::money(std::int64_t amount) const { return fillPattern(money_, "n", integer(amount)); }

// The plus goes before the whole filled pattern, while a minus comes from integer() and sits where
// {n} stands. Zero gets no sign.
std::string NumberFormat::signedMoney(std::int64_t amount) const {
    const std::string text = money(amount);
    return amount > 0 ? plus_ + text : text;
}

std::string NumberFormat::decimal(double value, int maxFraction) const {
    if (!std::isfinite(value)) return std::isnan(value) ? "?" : (value > 0 ? "∞" : minus_ + "∞");
    // Up to 9 digits keeps the scale at 10^9 or less, which is exact in a double and fits the
    // integer arithmetic below.
    maxFraction = std::clamp(maxFraction, 0, 9);
    const double scale = std::pow(10.0, maxFraction);
    // Rounding happens before the split so that it can carry into the whole part: 0.999 with two
    // digits becomes 100 steps, written "1".
    const double rounded = std::round(std::fabs(value) * scale);
    // Beyond what a 64-bit count of the smallest step holds, the whole part is enough.
    if (rounded >= 9.0e18) return integer(static_cast<std::int64_t>(value < 0 ? -9.0e18 : 9.0e18));
    const auto steps = static_cast<std::uint64_t>(rounded);
    const auto unit = static_cast<std::uint64_t>(scale);
    std::string text = grouped(steps / unit, group_);
    std::uint64_t fraction = steps % unit;
    if (fraction != 0) {
        // The count of steps has lost its leading zeros: 4.05 gives 405 steps and fraction 5,
        // which must be padded to "05". For 4.5 the fraction 50 is trimmed to "5". As fraction is
        // below unit, the padding length cannot go negative.
        std::string digits = std::to_string(fraction);
        digits.insert(0, static_cast<std::size_t>(maxFraction) - digits.size(), '0');
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        text += decimal_ + digits;
    }
    // A negative value that rounds to nothing, such as -0.001 with two digits, is written "0"
    // without a minus.
    return value < 0 && steps != 0 ? minus_ + text : text;
}

std::string NumberFormat::percent(double value) const { return fillPattern(percent_, "n", decimal(value, 2)); }

std::string NumberFormat::date(std::int64_t seconds) const {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time the C library cannot express as a calendar date gives an empty text.
    if (!localtime_r(&t, &local)) return "";
    const int month = local.tm_mon + 1;
    std::string text = date_;
    text = fillPattern(text, "dd", twoDigits(local.tm_mday));
    text = fillPattern(text, "d", std::to_string(local.tm_mday));
    text = fillPattern(text, "mm", twoDigits(month));
    // A list too short for the month falls back to its number, so with the empty default list
    // March is "3".
    text = fillPattern(text, "mon", month <= static_cast<int>(months_.size()) ? months_[static_cast<std::size_t>(month - 1)]
                                                                                : std::to_string(month));
    text = fillPattern(text, "m", std::to_string(month));
    text = fillPattern(text, "y", std::to_string(local.tm_year + 1900));
    return text;
}

}  // namespace platform
