#pragma once
// One achievement on the achievements screen: its name is the line's caption;
// the line shows whether it is unlocked and since when.
#include <string>

#include "platform/component_type.h"
#include "platform/game_services/game_services.h"

class AchievementRow final : public platform::Component {
public:
    // The setting that holds this achievement's identifier.
    platform::Text setting;
    platform::Panel* lockedMark = nullptr;
    platform::Panel* unlockedMark = nullptr;
    platform::Label* date = nullptr;

    static void describe(platform::Describer<AchievementRow>& d);
    void awake() override;

    const std::string& achievementId() const { return id_; }
    void showState(const platform::AchievementState& state);

private:
    std::string id_;
};
