/*
 * Requests the cash achievements from the current Stats::Geld and forwards the two leaderboard
 * buttons to PlayGamesController. awake() has to fill the ids before update() can request
 * anything, because an empty id switches its achievement off. The requests go through
 * services::requestAchievement, which also handles the toast.
 */
#include "services/UIController.h"

#include "core/Stats.h"
#include "platform/debug_log.h"
#include "services/GPGSIds.h"
#include "services/PlayGamesController.h"
#include "services/achievement_notice.h"

void UIController::describe(platform::Describer<UIController>& d) {
    d.operation("OnButtonPostToleaderboard", &UIController::OnButtonPostToleaderboard);
    d.operation("OnButtonShowLeaderboard", &UIController::OnButtonShowLeaderboard);
}

void UIController::awake() {
    cash500_ = GPGSIds::achievement_cash_500();
    cash1000000_ = GPGSIds::achievement_cash_1000000();
    // Warned once here rather than in every frame the cash is high enough.
    if (cash500_.empty()) platform::log::warning("setting achievement_cash_500 is not set; that achievement cannot be unlocked");
    if (cash1000000_.empty())
        platform::log::warning("setting achievement_cash_1000000 is not set; that achievement cannot be unlocked");
}

// The two checks are independent: at 1,000,000 both achievements are requested, so a jump past 500
// misses neither. The request repeats each frame while the cash stays that high.
void UIController::update() {
    if (Stats::Geld >= 500 && !cash500_.empty())
        services::requestAchievement(cash500_, platform::TextArg::key("achievements.cash_500", {std::int64_t{500}}));
    if (Stats::Geld >= 1000000 && !cash1000000_.empty())
        services::requestAchievement(cash1000000_, platform::TextArg::key("achievements.cash_1000000", {std::int64_t{1'000'000}}));
}

// Posts the cash held at the moment of the press.
void UIController::OnButtonPostToleaderboard() {
    platform::log::info("Posting score to leaderboard");
    PlayGamesController::PostToLeaderboard(Stats::Geld);
}

void UIController::OnButtonShowLeaderboard() {
    platform::log::info("Show Leaderboard");
    PlayGamesController::ShowLeaderboardUI();
}
