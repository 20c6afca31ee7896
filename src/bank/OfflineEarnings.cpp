/*
 * Pays the income for the time away once the component starts, then fills and shows a panel
 * reporting it. The length of the absence comes from the last save time and the clock, and
 * payForTimeAway changes cash and bank balance directly. The panel only reports the result, so
 * closing it merely hides it.
 */
#include "bank/OfflineEarnings.h"

#include <string>

#include "bank/Zinsscript.h"
#include "bank/offline_earnings.h"
#include "persistence/savesystem.h"
#include "platform/debug_log.h"
#include "platform/localized_text.h"
#include "platform/ui_handles.h"
#include "platform/wall_clock.h"

namespace {
// "8 h", "2 h 5 min", "59 min" in the language in force.
std::string durationText(std::int64_t seconds) {
    const std::int64_t hours = seconds / 3600;
    // Left-over seconds are dropped: 7,500 s gives 2 h 5 min, and 3,659 s gives just 1 h.
    const std::int64_t minutes = seconds % 3600 / 60;
    if (hours == 0) return platform::localizedText("offline.duration.m", {minutes});
    if (minutes == 0) return platform::localizedText("offline.duration.h", {hours});
    return platform::localizedText("offline.duration.hm", {hours, minutes});
}

void showLine(platform::Label* label, std::string_view key, std::int64_t paid) {
    // One source may have paid nothing while the other did, so each line is hidden on its own.
    if (paid == 0) {
        platform::hide(label);
        return;
    }
    platform::setText(label, platform::localizedText(key, {paid}));
    platform::show(label);
}
}  // namespace

void OfflineEarnings::describe(platform::Describer<OfflineEarnings>& d) {
    d.field("panel", &OfflineEarnings::panel);
    d.field("awayText", &OfflineEarnings::awayText);
    d.field("towerText", &OfflineEarnings::towerText);
    d.field("interestText", &OfflineEarnings::interestText);
    d.field("interest", &OfflineEarnings::interest);
    d.operation("close", &OfflineEarnings::close);
}

// The save system starts first, so the saved game (and its time) is loaded here.
void OfflineEarnings::start() {
    // Empty without a saved time, with a clock behind it or with a cap of 0. The seconds are
    // already cut to the cap, so the payment and the duration shown agree.
    const auto away = offline::timeAway(savesystem::lastSavedUtc, platform::wallClock().now(), offline::capSeconds());
    if (!away) return;
    // The rate passed in counts only for a tier the rate table lacks; without an interest
    // component it is 0 and such a tier earns nothing.
    const offline::Earnings earnings = offline::payForTimeAway(away->seconds, interest ? interest->Zins : 0.0);
    platform::log::info("offline earnings: " + std::to_string(away->seconds) + " s away" + (away->capped ? " (capped)" : "") +
                        ", the tower paid " + std::to_string(earnings.towerPaid) + " in " +
                        std::to_string(earnings.towerPayments) + " payments, the interest " +
                        std::to_string(earnings.interestPaid) + " in " + std::to_string(earnings.interestPayments));
    if (!earnings.anything()) return;
    platform::setText(awayText, platform::localizedText(away->capped ? "offline.away_capped" : "offline.away",
                                                        {durationText(away->seconds)}));
    showLine(towerText, "offline.tower", earnings.towerPaid);
    showLine(interestText, "offline.interest", earnings.interestPaid);
    // Shown last, when its texts are already filled.
    platform::show(panel);
}

void OfflineEarnings::close() { platform::hide(panel); }
