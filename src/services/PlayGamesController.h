#pragma once
// The game-services operations the rest of the game calls, process-wide and
// without an instance. As a component of the sign-in scene it is the sign-in
// form that sets the client up anew on every start.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/component_type.h"

class PlayGamesController final : public platform::Component {
public:
    platform::Label* mainText = nullptr;
    // Retry and play offline, shown after a failed sign-in.
    platform::Panel* failureButtons = nullptr;

    static void describe(platform::Describer<PlayGamesController>& d);
    void start() override;

    // Signs in again after a failure.
    void retry();
    // Goes into the game without a signed-in player.
    void playOffline();

    // Posts newScore to the cash leaderboard; the answer is only logged.
    static void PostToLeaderboard(std::int64_t newScore);
    // Shows the cash leaderboard over the game.
    static void ShowLeaderboardUI();
    // Asks the platform to unlock the achievement ID; returns at once and
    // reports nothing, as the platform reports no outcome of an unlock.
    static void GetAchievment(const std::string& ID);

private:
    void signIn();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
