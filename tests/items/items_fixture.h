#pragma once
// The shipped game scene with the shipped settings and a local game-services
// stand-in that the test can read back.
#include <filesystem>
#include <string>

#include "platform/game_services/game_services.h"
#include "platform/settings.h"
#include "support/scene_fixture.h"

namespace items_testing {

class ItemsScene : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
        auto owned = std::make_unique<platform::LocalGameServices>();
        services = owned.get();
        platform::setGameServices(std::move(owned));
        loadGameScene();
    }

    // Shows one screen alone below the HUD, as the menu would.
    void openScreen(const std::string& path) {
        object("Canvas/Main").hide();
        object(path).show();
    }

    platform::LocalGameServices* services = nullptr;
};

}  // namespace items_testing
