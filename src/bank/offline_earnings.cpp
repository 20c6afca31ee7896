#include "bank/offline_earnings.h"

#include <cmath>
#include <limits>
#include <string>

#include "bank/TowerBuild.h"
#include "bank/Zinsscript.h"
#include "core/Stats.h"
#include "platform/debug_log.h"
#include "platform/settings.h"

namespace offline {

namespace {
// Ten years: more than any player is away, and far inside the int64 seconds.
constexpr double kLargestCapHours = 24.0 * 365 * 10;

std::int64_t wholePeriods(std::int64_t seconds, double period) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(seconds) / period));
}

// after - before, held at the int64 limits (balances from an edited save can be anything).
std::int64_t gained(std::int64_t before, std::int64_t after) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(after, before, &difference)) return difference;
    return after > before ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
}  // namespace

std::optional<TimeAway> timeAway(std::int64_t savedUtc, std::int64_t nowUtc, std::int64_t capSeconds) {
    if (savedUtc <= 0 || capSeconds <= 0 || nowUtc < savedUtc) return std::nullopt;
    const std::int64_t away = nowUtc - savedUtc;
    if (away > capSeconds) return TimeAway{capSeconds, true};
    return TimeAway{away, false};
}

std::int64_t capSeconds() {
    const std::string text = platform::settings().textOr("offline_hours", "");
    if (text.empty()) return static_cast<std::int64_t>(kDefaultCapHours * 3600);
    std::size_t used = 0;
    double hours = -1;
    try {
        hours = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(hours) || hours < 0 || hours > kLargestCapHours) {
        platform::log::error("offline earnings: the setting offline_hours \"" + text +
                             "\" is not a number of hours from 0 to " + std::to_string(static_cast<int>(kLargestCapHours)) +
                             "; using " + std::to_string(static_cast<int>(kDefaultCapHours)));
        hours = kDefaultCapHours;
    }
    return static_cast<std::int64_t>(std::llround(hours * 3600));
}

Earnings payForTimeAway(std::int64_t seconds, double rateInForce) {
    Earnings earnings;
    earnings.towerPayments = wholePeriods(seconds, TowerBuild::kPeriodSeconds);
    const std::int64_t cashBefore = Stats::Geld;
    const std::int32_t income = TowerBuild::incomeFor(TowerBuild::Etagenanzahl);
    for (std::int64_t i = 0; i < earnings.towerPayments; ++i) TowerBuild::payIncome(income);
    earnings.towerPaid = gained(cashBefore, Stats::Geld);

    // Each interest payment is on the balance the one before left, at the rate
    // that balance's band gives, as the routine pays it frame after frame.
    earnings.interestPayments = wholePeriods(seconds, Zinsscript::kPeriodSeconds);
    const std::int64_t bankBefore = Stats::BankGeld;
    double rate = rateInForce;
    for (std::int64_t i = 0; i < earnings.interestPayments; ++i) {
        if (auto tierRate = Zinsscript::rateFor(Stats::BankLevel, Stats::BankGeld)) rate = *tierRate;
        Zinsscript::payOnBalance(rate);
    }
    earnings.interestPaid = gained(bankBefore, Stats::BankGeld);
    return earnings;
}

}  // namespace offline
