#include "game/session.h"

#include "game/components.h"
#include "platform/debug_log.h"
#include "platform/game_services.h"
#include "platform/settings.h"

namespace game {

Session::Session(std::filesystem::path assetsDir, ClockKind clock) : assetsDir_(std::move(assetsDir)) {
    if (clock == ClockKind::virtual_) {
        auto owned = std::make_unique<platform::VirtualClock>();
        virtualClock_ = owned.get();
        clock_ = std::move(owned);
    } else {
        clock_ = std::make_unique<platform::RealClock>();
    }
    const auto scenes = assetsDir_ / "scenes";
    loop_ = std::make_unique<platform::FrameLoop>(components(), *clock_,
                                                  std::vector<std::filesystem::path>{scenes / "signin.json", scenes / "game.json"});
    // Captions follow the first language until a language is chosen.
    loop_->onSceneLoaded = [this](platform::Scene& scene) {
        if (languages_.size() > 0) languages_.apply(scene, 0);
    };
}

std::optional<std::string> Session::start() {
    platform::setAssetsDir(assetsDir_);
    if (auto problem = platform::settings().loadFile(assetsDir_ / "settings.json")) return problem;
    if (auto problem = languages_.loadFolder(assetsDir_ / "lang")) return problem;
    // After the settings: the provider takes the player's name from them.
    platform::setGameServices(platform::makeDeviceGameServices());
    const int first = loop_->sceneExists(kSignInScene) ? kSignInScene : kGameScene;
    auto errors = loop_->loadScene(first);
    if (errors.empty()) return std::nullopt;
    std::string message = "the scene could not be loaded:";
    for (const auto& error : errors) message += "\n  " + error.text();
    return message;
}

void Session::runFrame() {
    if (virtualClock_) virtualClock_->advance(platform::kFrameStep);
    loop_->runFrame();
}

}  // namespace game
