#pragma once
// The interest rule: a rate by bank tier and balance band, paid on the whole
// balance every 150 seconds, and the deposit cap that only interest passes.
// Plain data, so that the game-services server bounds growth by the same table.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace bank {

inline constexpr double kInterestPeriodSeconds = 150.0;
inline constexpr std::int64_t kDepositCap = 1'000'000;
inline constexpr int kRateTiers = 3;

// Balance bands, closed at their upper end; the first also holds a balance of
// zero or below. Tiers 0 and 1 pay more in the second band than in the first.
struct RateBand {
    std::int64_t upTo;
    std::array<double, kRateTiers> rateByTier;
};
inline constexpr std::array<RateBand, 5> kRateTable{{
    {10'000, {0.05, 0.07, 0.2}},
    {100'000, {0.06, 0.08, 0.15}},
    {1'000'000, {0.04, 0.045, 0.08}},
    {10'000'000, {0.0, 0.01, 0.03}},
    {std::numeric_limits<std::int64_t>::max(), {0.0, 0.0, 0.0}},
}};

// The rate for a tier and balance; none for tiers beyond the table, where the
// last rate stays in force.
constexpr std::optional<double> interestRate(std::int64_t tier, std::int64_t balance) {
    if (tier < 0 || tier >= kRateTiers) return std::nullopt;
    for (const RateBand& band : kRateTable)
        if (balance <= band.upTo) return band.rateByTier[static_cast<std::size_t>(tier)];
    return std::nullopt;  // not reached: the last band holds every balance
}

}  // namespace bank
