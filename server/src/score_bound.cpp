/*
 * Caps how high a score can plausibly be, given the last accepted score and the seconds since
 * then. The game's tables are first boiled down to a flat set of rules, and the bound is then
 * computed from those rules alone, with no shared state. Part periods and part presses count as
 * whole ones, and sums stop at the 64-bit limit instead of wrapping.
 */
#include "score_bound.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bank/interest_rates.h"
#include "bank/tower_floors.h"
#include "core/quick_cash.h"
#include "economy/job_pay.h"
#include "items/cash_rewards.h"

namespace pfs {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::int64_t add(std::int64_t a, long double b) {
    const long double sum = static_cast<long double>(a) + b;
    // Must come before the cast, since converting an out-of-range floating value to an integer is
    // undefined.
    if (!(sum < static_cast<long double>(kMax))) return kMax;  // also NaN or infinity
    return static_cast<std::int64_t>(std::ceil(sum));
}

// The floors the rules sell: the button stops at kMaxFloors, but a call at the
// limit still finds a price band and sells one more.
std::int64_t gameFloorsSold() {
    std::int32_t floors = 0;
    while (bank::floorPriceBand(floors)) ++floors;
    return floors;
}

double gameHighestRate() {
    double r = 0;
    for (const bank::RateBand& band : bank::kRateTable)
        for (double rate : band.rateByTier) r = std::max(r, rate);
    return r;
}

// The most a bank reaches by interest at the table's tiers: from anywhere in a
// paying band, one payment at that band's best rate.
std::int64_t gameBankCeiling() {
    long double ceiling = static_cast<long double>(bank::kDepositCap);
    for (const bank::RateBand& band : bank::kRateTable) {
        const double rate = *std::max_element(band.rateByTier.begin(), band.rateByTier.end());
        // A band reaching kMax has no finite top to pay from. For example, upTo 1000 at rate 0.25
        // gives 1250.
        if (rate > 0 && band.upTo < kMax)
            ceiling = std::max(ceiling, std::ceil(static_cast<long double>(band.upTo) * (1.0L + rate)));
    }
    return static_cast<std::int64_t>(ceiling);
}

std::int64_t gameBestPressCash() {
    std::int64_t best = core::kGeldmehrCash;
    for (const economy::JobPay& job : economy::kJobs) best = std::max(best, job.cash);
    return best;
}

}  // namespace

ScoreBoundRules ScoreBoundRules::fromGame(double pressesPerSecond) {
    // Filled by position, so the order must match the struct's fields; swapping two integers would
    // still compile.
    return {
        gameBestPressCash(),
        pressesPerSecond,
        gameFloorsSold(),
        bank::kIncomePerFloor,
        bank::kTowerPeriodSeconds,
        bank::kInterestPeriodSeconds,
        gameHighestRate(),
        bank::kDepositCap,
        gameBankCeiling(),
        items::kOneTimeCash,
    };
}

std::int64_t scoreBound(const ScoreBoundRules& rules, std::int64_t s0, std::int64_t dtSeconds) {
    const long double dt = static_cast<long double>(std::max<std::int64_t>(dtSeconds, 0));
    // The extra payment covers one falling due early in the stretch: with a 60 s period, 59 s give
    // 1 and 60 s give 2.
    const long double towerPayments = std::floor(dt / rules.towerPeriodSeconds) + 1;
    const long double interestPayments = std::floor(dt / rules.interestPeriodSeconds) + 1;
    const long double presses = std::ceil(rules.pressesPerSecond * dt);
    // Independent of s0: assumes the fullest bank, compounded once per payment, so 1000 at rate
    // 0.5 over 2 payments gives 2250.
    const long double bank = static_cast<long double>(std::max(rules.ordinaryBankCeiling, rules.depositCap)) *
                             std::pow(1.0L + rules.highestRate, interestPayments);
    std::int64_t bound = std::max<std::int64_t>(s0, 0);
    for (long double part : {static_cast<long double>(rules.oneTimeCash),
                             towerPayments * static_cast<long double>(rules.maxFloors * rules.incomePerFloor),
                             presses * static_cast<long double>(rules.bestPressCash), interestPayments, bank})
        bound = add(bound, part);
    return bound;
}

}  // namespace pfs
