#pragma once
// The interest: every frame picks the rate from the bank tier and the balance
// band and shows it in percent; a timed routine adds the interest on the whole
// balance every 150 seconds.
#include <cstdint>
#include <optional>

#include "bank/interest_rates.h"
#include "platform/component_type.h"

class Zinsscript final : public platform::Component {
public:
    static constexpr double kPeriodSeconds = bank::kInterestPeriodSeconds;

    double Zins = 0;
    double ZinsGeld = 0;
    double wasbekommen = 0;
    platform::Label* Zinstext = nullptr;

    // The rate for a tier and balance; none for tiers beyond the table, where
    // the last rate stays in force.
    static std::optional<double> rateFor(std::int64_t tier, std::int64_t balance);

    // One interest payment at rate on the whole bank balance, as the interest
    // routine makes it: the interest, rounded half away from zero, added to the
    // balance (held at the int64 limit).
    struct Payment {
        double unrounded = 0;  // rate x balance
        double rounded = 0;    // what was added
    };
    static Payment payOnBalance(double rate);

    static void describe(platform::Describer<Zinsscript>& d);
    void update() override;

private:
    // Re-arm flag: true asks the next frame to start the interest routine. Not
    // scene data, so it is not in the component's table.
    bool wiederStarten = true;

    // The interest routine: waits one period, then pays.
    void Autosave();
    void payInterest();
};
