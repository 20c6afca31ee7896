#pragma once
// The deposit: a slider chooses an amount of cash, a button moves it into the
// bank, as long as the balance stays within the deposit cap.
#include <cstdint>

#include "bank/interest_rates.h"
#include "platform/component_type.h"
#include "platform/live_text.h"

class Bankeinzahlen final : public platform::Component {
public:
    // Deposits stop here; only interest carries the balance further.
    static constexpr std::int64_t kDepositCap = bank::kDepositCap;

    platform::Slider* Einzahlenslider = nullptr;
    std::int64_t Einzahlungsbetrag = 0;
    platform::Label* Einzahlungstext = nullptr;
    // Beside the amount label above: the button's caption with the amount as the language writes it.
    platform::Label* Knopftext = nullptr;

    static void describe(platform::Describer<Bankeinzahlen>& d);
    void update() override;

    void click();

private:
    platform::LiveText buttonText_{"bank.deposit_amount"};
};
