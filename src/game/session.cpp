#include "game/session.h"

#include "game/components.h"
#include "persistence/save_worker.h"
#include "persistence/savesystem.h"
#include "persistence/secret_files.h"
#include "platform/debug_log.h"
#include "platform/game_services/game_services.h"
#include "platform/localization_component.h"
#include "platform/settings.h"
#include "platform/wall_clock.h"

namespace game {

Session::Session(std::filesystem::path assetsDir, ClockKind clock) : assetsDir_(std::move(assetsDir)) {
    if (clock == ClockKind::virtual_) {
        auto owned = std::make_unique<platform::VirtualClock>();
        virtualClock_ = owned.get();
        clock_ = std::move(owned);
        platform::setWallClock(std::make_unique<platform::VirtualWallClock>(*clock_));
    } else {
        clock_ = std::make_unique<platform::RealClock>();
        platform::setWallClock(std::make_unique<platform::SystemWallClock>());
    }
    const auto scenes = assetsDir_ / "scenes";
    loop_ = std::make_unique<platform::FrameLoop>(components(), *clock_,
                                                  std::vector<std::filesystem::path>{scenes / "signin.json", scenes / "game.json"});
    // A scene with a localization component sets its own captions; any other
    // (a sign-in scene without one) shows the first language.
    loop_->onSceneLoaded = [](platform::Scene& scene) {
        for (platform::Component* component : scene.components())
            if (dynamic_cast<platform::Localization*>(component)) return;
        const auto& languages = platform::languageTables();
        if (languages.size() > 0) languages.apply(scene, 0);
    };
}

// The virtual wall clock reads this session's clock.
Session::~Session() { platform::setWallClock(std::make_unique<platform::SystemWallClock>()); }

std::optional<std::string> Session::start() {
    const auto folder = platform::dataDir();
    switch (owner_.take(folder, platform::FolderOwnership::Wait::no)) {
        case platform::FolderOwnership::Outcome::owned: break;
        case platform::FolderOwnership::Outcome::busy: return platform::alreadyRunning(folder);
        case platform::FolderOwnership::Outcome::unavailable:
            // A folder that cannot be locked cannot be saved into either: the saves
            // say so themselves, and the game is played all the same.
            platform::log::warning("the data folder cannot be locked for this game (" + owner_.problem() + ")");
            break;
    }
    platform::setAssetsDir(assetsDir_);
    if (auto problem = platform::settings().loadFile(assetsDir_ / "settings.json")) return problem;
    if (auto problem = platform::languageTables().loadFolder(assetsDir_ / "lang")) return problem;
    // After the settings: the provider takes the player's name from them.
    platform::setGameServices(
        platform::makeDeviceGameServices(std::make_shared<persistence::SecretFiles>(platform::dataDir() / "game-services")));
    const int first = loop_->sceneExists(kSignInScene) ? kSignInScene : kGameScene;
    auto errors = loop_->loadScene(first);
    if (errors.empty()) return std::nullopt;
    std::string message = "the scene could not be loaded:";
    for (const auto& error : errors) message += "\n  " + error.text();
    return message;
}

void Session::quit() {
    if (platform::Scene* scene = loop_->scene()) {
        for (platform::Component* component : scene->components()) {
            auto* saver = dynamic_cast<savesystem*>(component);
            // Before its start step nothing is loaded yet: saving would overwrite the save.
            if (saver && saver->started()) saver->SaveOnQuit();
        }
    }
    persistence::SaveWorker::instance().wait();
}

void Session::runFrame() {
    if (virtualClock_) virtualClock_->advance(platform::kFrameStep);
    loop_->runFrame();
    soundCues_.playNew();
}

}  // namespace game
