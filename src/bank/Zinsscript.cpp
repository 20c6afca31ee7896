#include "bank/Zinsscript.h"

#include <cmath>

#include "bank/interest_rates.h"
#include "core/money_math.h"
#include "core/Stats.h"
#include "core/number_text.h"
#include "platform/debug_log.h"
#include "platform/ui_handles.h"

std::optional<double> Zinsscript::rateFor(std::int64_t tier, std::int64_t balance) {
    return bank::interestRate(tier, balance);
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
