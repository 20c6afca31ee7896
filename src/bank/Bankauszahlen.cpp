#include "bank/Bankauszahlen.h"

#include <algorithm>

#include "bank/money_math.h"
#include "core/Stats.h"
#include "core/number_text.h"
#include "platform/ui_handles.h"

void Bankauszahlen::describe(platform::Describer<Bankauszahlen>& d) {
    d.field("Auszahlenslider", &Bankauszahlen::Auszahlenslider);
    d.field("Auszahlungsbetrag", &Bankauszahlen::Auszahlungsbetrag);
    d.field("Auszahlungstext", &Bankauszahlen::Auszahlungstext);
    d.operation("click", &Bankauszahlen::click);
}

// As with the deposit, the amount is read before the maximum follows the balance.
void Bankauszahlen::update() {
    if (Auszahlenslider) Auszahlungsbetrag = bank::sliderAmount(Auszahlenslider->value());
    platform::setText(Auszahlungstext, core::euroText(Auszahlungsbetrag));
    if (Auszahlenslider) Auszahlenslider->setMaximum(static_cast<float>(Stats::BankGeld));
}

void Bankauszahlen::click() {
    // The amount may be a frame old (a second press before the slider caught
    // up) or rounded up by the float slider for balances above 2^24; never
    // take more than the balance holds.
    const std::int64_t amount = std::clamp<std::int64_t>(Auszahlungsbetrag, 0, std::max<std::int64_t>(Stats::BankGeld, 0));
    Stats::BankGeld -= amount;
    Stats::Geld = bank::saturatingAdd(Stats::Geld, amount);
}
