/*
 * Builds the number texts for the screen; scaled money uses whole division, so the rest is dropped
 * and not rounded: 1,999,999 gives "1M €".
 */
#include "core/number_text.h"

#include <cmath>
#include <cstdio>

namespace core {

std::string integerText(std::int64_t value) { return std::to_string(value); }

std::string euroText(std::int64_t amount) { return integerText(amount) + "€"; }

std::string cashText(std::int64_t amount) {
    if (amount < 1'000'000) return euroText(amount);
    return integerText(amount / 1'000'000) + "M €";
}

// Negative amounts take the first branch and are never scaled: -5,000 gives "-5000€".
std::string bankText(std::int64_t amount) {
    if (amount < 1'000) return euroText(amount);
    if (amount < 1'000'000) return integerText(amount / 1'000) + "K €";
    return integerText(amount / 1'000'000) + "M €";
}

std::string doubleText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // %.15G gives 15 significant digits and drops trailing zeros.
    char buffer[32];
    // The longest result has 22 characters, such as "-1.23456789012345E-308", so the buffer holds
    // it with its terminator.
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

}  // namespace core
