#include "bank/Zinsscript.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/money_math.h"
#include "core/Stats.h"
#include "core/number_text.h"
#include "platform/debug_log.h"
#include "platform/ui_handles.h"

namespace {
constexpr int kTiers = 3;

// Balance bands, closed at their upper end; the first also holds a balance of
// zero or below. Tiers 0 and 1 pay more in the second band than in the first.
struct RateBand {
    std::int64_t upTo;
    std::array<double, kTiers> rateByTier;
};
constexpr std::array<RateBand, 5> kRateTable{{
    {10'000, {0.05, 0.07, 0.2}},
    {100'000, {0.06, 0.08, 0.15}},
    {1'000'000, {0.04, 0.045, 0.08}},
    {10'000'000, {0.0, 0.01, 0.03}},
    {std::numeric_limits<std::int64_t>::max(), {0.0, 0.0, 0.0}},
}};
}  // namespace

std::optional<double> Zinsscript::rateFor(std::int64_t tier, std::int64_t balance) {
    if (tier < 0 || tier >= kTiers) return std::nullopt;
    for (const RateBand& band : kRateTable)
        if (balance <= band.upTo) return band.rateByTier[static_cast<std::size_t>(tier)];
    return std::nullopt;  // not reached: the last band holds every balance
}

void Zinsscript::describe(platform::Describer<Zinsscript>& d) {
    d.field("Zins", &Zinsscript::Zins);
    d.field("ZinsGeld", &Zinsscript::ZinsGeld);
    d.field("wasbekommen", &Zinsscript::wasbekommen);
    d.field("Zinstext", &Zinsscript::Zinstext);
}

// The label comes before the new rate, so it shows the previous frame's rate.
void Zinsscript::update() {
    if (wiederStarten) {
        Autosave();
        wiederStarten = false;
    }
    platform::setText(Zinstext, core::doubleText(Zins * 100) + "%");
    if (auto rate = rateFor(Stats::BankLevel, Stats::BankGeld)) Zins = *rate;
}

void Zinsscript::Autosave() {
    startRoutine(kPeriodSeconds, [this] { payInterest(); });
}

// The balance at the moment of payment, with the rate of the latest frame:
// deposits and withdrawals during the wait count fully.
void Zinsscript::payInterest() {
    const Payment payment = payOnBalance(Zins);
    ZinsGeld = payment.unrounded;
    wasbekommen = payment.rounded;
    platform::log::info(core::doubleText(ZinsGeld));
    wiederStarten = true;
}

Zinsscript::Payment Zinsscript::payOnBalance(double rate) {
    Payment payment;
    payment.unrounded = rate * static_cast<double>(Stats::BankGeld);
    payment.rounded = std::round(payment.unrounded);
    // A tier beyond the table keeps its last rate, so the balance can grow
    // without end; it stops at the int64 limit instead of overflowing.
    Stats::BankGeld = core::saturatingAdd(Stats::BankGeld, core::clampedWholeEuros(payment.rounded));
    return payment;
}
