#pragma once
// What the tower and the bank pay while the game is closed: one payment for
// every whole period of the time away (60 s for the tower's income, 150 s for
// the interest), each made by the same code as the running game's payment, so
// the balance bands, the tiers, the rounding and the saturation are the
// running game's. Nothing else moves while away: no vital, no job, no timer.
#include <cstdint>
#include <optional>

namespace offline {

// The most time away that pays when the setting offline_hours says nothing.
inline constexpr double kDefaultCapHours = 8;

struct TimeAway {
    std::int64_t seconds = 0;  // what pays, at most the cap
    bool capped = false;       // the player was away longer than the cap
};

// The time away from the last save to now: none without a saved time (an older
// save, or none yet), with the clock moved back (now before the saved time) or
// with a cap of zero.
std::optional<TimeAway> timeAway(std::int64_t savedUtc, std::int64_t nowUtc, std::int64_t capSeconds);

// The cap from the setting offline_hours (hours, 0 turns the earnings off); an
// unreadable setting gives the default, with an error in the log.
std::int64_t capSeconds();

struct Earnings {
    std::int64_t towerPayments = 0;
    std::int64_t towerPaid = 0;  // added to the cash
    std::int64_t interestPayments = 0;
    std::int64_t interestPaid = 0;  // added to the bank balance
    bool anything() const { return towerPaid != 0 || interestPaid != 0; }
};

// Pays the tower's income and the interest for seconds away into the cash and
// the bank balance. rateInForce is the interest rate that stays in force for a
// tier beyond the rate table, as it does in the running game.
Earnings payForTimeAway(std::int64_t seconds, double rateInForce);

}  // namespace offline
