/*
 * Turns the slider position into a deposit amount every frame and, on a press, moves that stored
 * amount from the cash to the bank unless the cap refuses it.
 */
#include "bank/Bankeinzahlen.h"

#include "bank/amount_slider.h"
#include "core/money_math.h"
#include "core/Stats.h"
#include "platform/debug_log.h"
#include "platform/toasts.h"

void Bankeinzahlen::describe(platform::Describer<Bankeinzahlen>& d) {
    d.field("Einzahlenslider", &Bankeinzahlen::Einzahlenslider);
    d.field("Einzahlungsbetrag", &Bankeinzahlen::Einzahlungsbetrag);
    d.field("Einzahlungstext", &Bankeinzahlen::Einzahlungstext);
    d.field("Knopftext", &Bankeinzahlen::Knopftext);
    d.operation("click", &Bankeinzahlen::click);
}

void Bankeinzahlen::update() {
    bank::followAmountSlider(Einzahlenslider, Einzahlungsbetrag, Einzahlungstext, Stats::Geld);
    buttonText_.show(Knopftext, Einzahlungsbetrag);
}

void Bankeinzahlen::click() {
    const std::int64_t amount = bank::heldAmount(Einzahlungsbetrag, Stats::Geld);
    // The sum is tested before either balance changes, so a refusal leaves both as they were. From
    // 900,000, a deposit of 100,000 lands exactly on the cap and passes; 100,001 is refused whole,
    // not cut down.
    const std::int64_t newBalance = core::saturatingAdd(Stats::BankGeld, amount);
    if (newBalance > kDepositCap) {
        platform::log::error("Bank");
        platform::toast(platform::ToastKind::refused, "toast.deposit_cap", {kDepositCap}, "icon_bank");
        return;
    }
    Stats::BankGeld = newBalance;
    Stats::Geld -= amount;
}
