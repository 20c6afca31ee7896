#pragma once
// An achievement requested as PlayGamesController::GetAchievment does, and the
// player told the first time it is new: "Achievement unlocked: 500 € in cash".
// Whether it is new is asked of the game services once per achievement and
// process, before the first request; an achievement the player already had
// (or one asked for while signed out) brings no toast.
#include <string>

#include "platform/text_args.h"

namespace services {

void requestAchievement(const std::string& id, const platform::TextArg& name);

}  // namespace services
