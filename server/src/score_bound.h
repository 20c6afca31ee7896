#pragma once
// How much cash the game lets a player gain in a stretch of time, derived from
// the game's own rule tables (jobs, tower, interest, one-time rewards), which
// the server links. The formula and its reasons are in server/API.md,
// "Plausible scores".
#include <cstdint>

namespace pfs {

struct ScoreBoundRules {
    std::int64_t bestPressCash;      // J
    double pressesPerSecond;         // R (a setting: how fast a person taps)
    std::int64_t maxFloors;          // F
    std::int64_t incomePerFloor;     // I
    double towerPeriodSeconds;       // P_tower
    double interestPeriodSeconds;    // P_interest
    double highestRate;              // r
    std::int64_t depositCap;         // D
    std::int64_t ordinaryBankCeiling;  // A
    std::int64_t oneTimeCash;        // E

    // The values read from the game's tables, with R given.
    static ScoreBoundRules fromGame(double pressesPerSecond);
};

// The highest score plausible dt seconds after an accepted score s0; held at
// the 64-bit limit. A negative dt (a clock set back) counts as 0.
std::int64_t scoreBound(const ScoreBoundRules& rules, std::int64_t s0, std::int64_t dtSeconds);

}  // namespace pfs
