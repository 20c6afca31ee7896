#include "bank/Bankeinzahlen.h"

#include <algorithm>

#include "bank/money_math.h"
#include "core/Stats.h"
#include "core/number_text.h"
#include "platform/debug_log.h"
#include "platform/ui_handles.h"

void Bankeinzahlen::describe(platform::Describer<Bankeinzahlen>& d) {
    d.field("Einzahlenslider", &Bankeinzahlen::Einzahlenslider);
    d.field("Einzahlungsbetrag", &Bankeinzahlen::Einzahlungsbetrag);
    d.field("Einzahlungstext", &Bankeinzahlen::Einzahlungstext);
    d.operation("click", &Bankeinzahlen::click);
}

// The amount is read before the maximum follows the cash, so it is the amount
// the slider held under the previous frame's maximum.
void Bankeinzahlen::update() {
    if (Einzahlenslider) Einzahlungsbetrag = bank::sliderAmount(Einzahlenslider->value());
    platform::setText(Einzahlungstext, core::euroText(Einzahlungsbetrag));
    if (Einzahlenslider) Einzahlenslider->setMaximum(static_cast<float>(Stats::Geld));
}

void Bankeinzahlen::click() {
    // Two presses before the next frame would both use the first amount; never
    // move more cash than the player holds.
    const std::int64_t amount = std::clamp<std::int64_t>(Einzahlungsbetrag, 0, std::max<std::int64_t>(Stats::Geld, 0));
    const std::int64_t newBalance = bank::saturatingAdd(Stats::BankGeld, amount);
    if (newBalance > kDepositCap) {
        platform::log::error("Bank");
        return;
    }
    Stats::BankGeld = newBalance;
    Stats::Geld -= amount;
}
