#include "services/PlayGamesController.h"

#include "platform/debug_log.h"
#include "platform/game_services.h"

void PlayGamesController::describe(platform::Describer<PlayGamesController>& d) { d.field("mainText", &PlayGamesController::mainText); }

void PlayGamesController::GetAchievment(const std::string& ID) {
    // An empty identifier means the setting is missing; the service would refuse it anyway.
    if (ID.empty()) {
        platform::log::warning("no achievement identifier set; nothing unlocked");
        return;
    }
    platform::gameServices().unlockAchievement(ID);
}
