#pragma once
// The earnings while the game was closed: at the start of a continued game the
// tower's income and the interest are paid for the time away since the last
// save (bank/offline_earnings.h), before anything is shown; when anything was
// earned, a "while you were away" panel says how long and what each paid, and
// one tap closes it. Closing the game on the panel loses nothing: the payment
// is made already and the save on quit keeps it.
//
// Scene data:
//   {"type": "OfflineEarnings", "fields": {"panel": "Canvas/Abwesend",
//    "awayText": ".../Dauer", "towerText": ".../Turm", "interestText": ".../Zinsen",
//    "interest": "Canvas/Systeme"}}
// and a button {"call": "OfflineEarnings.close"}.
#include "platform/component_type.h"

class Zinsscript;

class OfflineEarnings final : public platform::Component {
public:
    platform::Panel* panel = nullptr;
    platform::Label* awayText = nullptr;
    platform::Label* towerText = nullptr;
    platform::Label* interestText = nullptr;
    // The interest component, whose rate stays in force for a tier beyond the rate table.
    Zinsscript* interest = nullptr;

    static void describe(platform::Describer<OfflineEarnings>& d);
    void start() override;
    void close();
};
