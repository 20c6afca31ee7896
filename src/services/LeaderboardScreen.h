#pragma once
// The game's own leaderboard screen, shown over the game when the player asks
// for the leaderboard. While its scene lives it is where the game services
// show leaderboards. Its lines are the LeaderboardRow components below it.
#include <vector>

#include "platform/component_type.h"
#include "platform/game_services/game_services.h"

class LeaderboardRow;

class LeaderboardScreen final : public platform::Component, public platform::LeaderboardDisplay {
public:
    // Shown when the leaderboard has no entry yet.
    platform::Panel* emptyNotice = nullptr;
    // Shown instead of the entries while no player is signed in.
    platform::Panel* signedOutNotice = nullptr;

    ~LeaderboardScreen() override;
    static void describe(platform::Describer<LeaderboardScreen>& d);
    void awake() override;

    // The best entries, one per line; when the player's own entry is not among
    // them it takes the last line, so the player always finds themselves.
    void showLeaderboard(const platform::LeaderboardView& view) override;

private:
    std::vector<LeaderboardRow*> rows_;
};
