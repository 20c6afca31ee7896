#pragma once
// The sign-in scene's view of the save: once there is a saved game, the scene
// is shown in the saved language, and the player signs in under the saved
// leaderboard name. It reads the two values the way the game scene's load
// does (the store's encoding on, the keys of the key table) and changes
// nothing on disk; a key it cannot read leaves the scene as it is, for the
// game scene's load to deal with.
//
// Scene data: {"type": "SavedProfile", "fields": {"locali": "Canvas"}}
// on the sign-in scene; its start step comes before the sign-in's.
#include "platform/component_type.h"
#include "platform/localization_component.h"

class SavedProfile final : public platform::Component {
public:
    platform::Localization* locali = nullptr;

    static void describe(platform::Describer<SavedProfile>& d);
    void start() override;
};
