/*
 * Turns the slider position into a withdrawal amount every frame and, on a press, moves that
 * stored amount from the bank balance to the cash.
 */
#include "bank/Bankauszahlen.h"

#include "bank/amount_slider.h"
#include "core/money_math.h"
#include "core/Stats.h"

void Bankauszahlen::describe(platform::Describer<Bankauszahlen>& d) {
    d.field("Auszahlenslider", &Bankauszahlen::Auszahlenslider);
    d.field("Auszahlungsbetrag", &Bankauszahlen::Auszahlungsbetrag);
    d.field("Auszahlungstext", &Bankauszahlen::Auszahlungstext);
    d.field("Knopftext", &Bankauszahlen::Knopftext);
    d.operation("click", &Bankauszahlen::click);
}

void Bankauszahlen::update() {
    bank::followAmountSlider(Auszahlenslider, Auszahlungsbetrag, Auszahlungstext, Stats::BankGeld);
    buttonText_.show(Knopftext, Auszahlungsbetrag);
}

void Bankauszahlen::click() {
    // Limited again at the press: a stored 800 against a balance of 500 gives 500, so the
    // subtraction cannot overdraw.
    const std::int64_t amount = bank::heldAmount(Auszahlungsbetrag, Stats::BankGeld);
    Stats::BankGeld -= amount;
    Stats::Geld = core::saturatingAdd(Stats::Geld, amount);
}
