#pragma once
// The achievements screen, shown over the game: every achievement of the game
// (the AchievementRow components below it) with its state, asked of the game
// services each time the screen opens.
#include <memory>
#include <vector>

#include "platform/component_type.h"

class AchievementRow;

class AchievementsScreen final : public platform::Component {
public:
    // Shown instead of the states while no player is signed in.
    platform::Panel* signedOutNotice = nullptr;

    static void describe(platform::Describer<AchievementsScreen>& d);
    void awake() override;

    // Refreshes every line and shows the screen.
    void open();

private:
    std::vector<AchievementRow*> rows_;
    // A late answer after the screen is gone is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
