#pragma once
// How one language writes numbers, amounts of money, percentages and dates:
// digit grouping, decimal sign, minus sign, the money and percent patterns and
// the date pattern. The data comes from the language's table (format.json), not
// from code, so a new language brings its own:
//   "format.group": ",", "format.decimal": ".", "format.minus": "−",
//   "format.money": "{n} €", "format.percent": "{n}%",
//   "format.date": "{d} {mon} {y}", "format.months": "Jan Feb Mar ..."
// Date tokens: {d} day, {dd} two-digit day, {m} month, {mm} two-digit month,
// {mon} the month's name from format.months, {y} the year.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class NumberFormat {
public:
    // The texts a table leaves out keep these defaults (plain, ungrouped-safe ASCII).
    static NumberFormat fromTexts(const std::map<std::string, std::string>& texts);

    // 24332 -> "24,332" / "24.332" / "24 332"; a negative number has the minus sign.
    std::string integer(std::int64_t value) const;
    // "+24,332" for a positive number, as integer() otherwise.
    std::string signedInteger(std::int64_t value) const;
    // 24332 -> "24,332 €"; the pattern's {n} is integer(amount).
    std::string money(std::int64_t amount) const;
    std::string signedMoney(std::int64_t amount) const;
    // At most maxFraction digits after the decimal sign, trailing zeros dropped: 4.5 -> "4,5".
    std::string decimal(double value, int maxFraction = 2) const;
    // A percentage given in percent (4.5 -> "4.5%" / "4,5 %").
    std::string percent(double value) const;
    // The local calendar date of a time in seconds since 1970.
    std::string date(std::int64_t seconds) const;

    const std::string& groupSeparator() const { return group_; }
    const std::string& decimalSeparator() const { return decimal_; }

private:
    std::string group_ = ",";
    std::string decimal_ = ".";
    std::string minus_ = "-";
    std::string plus_ = "+";
    std::string money_ = "{n} €";
    std::string percent_ = "{n}%";
    std::string date_ = "{y}-{mm}-{dd}";
    std::vector<std::string> months_;
};

// Replaces every "{name}" in pattern with value.
std::string fillPattern(std::string_view pattern, std::string_view name, std::string_view value);

}  // namespace platform
