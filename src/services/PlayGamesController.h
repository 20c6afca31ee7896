#pragma once
// The game-services operations the rest of the game calls, process-wide and
// without an instance. As a component of the sign-in scene it will also sign
// the player in; for now it carries only the label that sign-in reports to.
#include <string>

#include "platform/component_type.h"

class PlayGamesController final : public platform::Component {
public:
    platform::Label* mainText = nullptr;

    static void describe(platform::Describer<PlayGamesController>& d);

    // Asks the platform to unlock the achievement ID; returns at once and
    // reports nothing, as the platform reports no outcome of an unlock.
    static void GetAchievment(const std::string& ID);
};
