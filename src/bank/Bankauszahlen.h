#pragma once
// The withdrawal: a slider chooses an amount of the bank balance, a button
// moves it into the cash.
#include <cstdint>

#include "platform/component_type.h"
#include "platform/live_text.h"

class Bankauszahlen final : public platform::Component {
public:
    platform::Slider* Auszahlenslider = nullptr;
    std::int64_t Auszahlungsbetrag = 0;
    platform::Label* Auszahlungstext = nullptr;
    // Beside the amount label above: the button's caption with the amount as the language writes it.
    platform::Label* Knopftext = nullptr;

    static void describe(platform::Describer<Bankauszahlen>& d);
    void update() override;

    void click();

private:
    platform::LiveText buttonText_{"bank.withdraw_amount"};
};
