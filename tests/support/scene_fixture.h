#pragma once
// Test fixture: a scene built from JSON text, or the shipped game scene, driven by a virtual clock with a recording debug log.
// Each test runs in a fresh process, so process-wide values start fresh.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "game/components.h"
#include "persistence/SaveStore.h"
#include "persistence/save_worker.h"
#include "platform/settings.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/frame_loop.h"
#include "platform/localization.h"
#include "platform/scene_loader.h"
#include "support/temp_data_folder.h"

namespace testing_support {

class SceneFixture : public ::testing::Test {
protected:
    // The game scene's save system reads and writes the data folder: each test
    // gets an empty one of its own, and a password, so nothing touches a player's save.
    SceneFixture() {
        platform::log::addSink(log);
        SaveStore::setPassword("TestPass01");
    }
    ~SceneFixture() override {
        persistence::SaveWorker::instance().wait();
        platform::log::removeSink(log);
    }

    // Builds the scene from text and makes it current (as scene index); fails the test on errors.
    platform::Scene& load(const std::string& json, int index = 1) {
        auto result = platform::loadSceneText(json, "test.json", PFAND_TEST_ASSETS_DIR "/scenes", game::components(), &loop);
        for (const auto& error : result.errors) ADD_FAILURE() << error.text();
        if (!result.scene) throw std::runtime_error("scene did not load");
        loop.adoptScene(std::move(result.scene), index);
        return *loop.scene();
    }

    // The shipped game scene, assets/scenes/game.json, with the first language's captions.
    platform::Scene& loadGameScene() {
        auto result = platform::loadSceneFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "scenes" / "game.json",
                                              game::components(), &loop);
        for (const auto& error : result.errors) ADD_FAILURE() << error.text();
        if (!result.scene) throw std::runtime_error("game scene did not load");
        // Its localization component puts the first language's captions on when it is created.
        loop.adoptScene(std::move(result.scene), 1);
        return *loop.scene();
    }

    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock.advance(platform::kFrameStep);
            loop.runFrame();
        }
    }

    // Frames of 1/60 s until seconds of virtual time have passed.
    void wait(double seconds) {
        const auto until = clock.now() + platform::secondsToDuration(seconds);
        while (clock.now() < until) frames(1);
    }

    platform::SceneObject& object(const std::string& path) {
        platform::SceneObject* found = loop.scene()->find(path);
        if (!found) throw std::runtime_error("no object " + path);
        return *found;
    }
    template <class T>
    T& as(const std::string& path) {
        auto* typed = dynamic_cast<T*>(&object(path));
        if (!typed) throw std::runtime_error(path + " has another kind");
        return *typed;
    }
    platform::Button& button(const std::string& path) { return as<platform::Button>(path); }
    platform::Label& label(const std::string& path) { return as<platform::Label>(path); }
    platform::Slider& slider(const std::string& path) { return as<platform::Slider>(path); }
    platform::InputField& input(const std::string& path) { return as<platform::InputField>(path); }

    // The scene's single component of class T.
    template <class T>
    T& the() {
        T* found = nullptr;
        for (platform::Component* component : loop.scene()->components())
            if (auto* typed = dynamic_cast<T*>(component)) {
                if (found) throw std::runtime_error("more than one component of the class");
                found = typed;
            }
        if (!found) throw std::runtime_error("no component of the class");
        return *found;
    }

    // Presses as a player would: only a shown, pressable button.
    void press(const std::string& path) {
        platform::Button& b = button(path);
        ASSERT_TRUE(b.active()) << path << " is not shown";
        ASSERT_TRUE(b.pressable()) << path << " is not pressable";
        b.press();
    }

    bool logged(platform::LogLevel level, const std::string& text) const { return log->contains(level, text); }
    int loggedCount(platform::LogLevel level, const std::string& text) const { return log->count(level, text); }

    // A new game opens on the language panel; its first button starts the game.
    void chooseFirstLanguage() { press("Canvas/Spracheauswählen/Sprache0"); }

    TempDataFolder dataFolder;
    const std::filesystem::path dataDir = dataFolder.path();
    platform::VirtualClock clock;
    // Knows the shipped scenes, so that a load by index (sign-in to game) works.
    platform::FrameLoop loop{game::components(), clock,
                             {PFAND_TEST_ASSETS_DIR "/scenes/signin.json", PFAND_TEST_ASSETS_DIR "/scenes/game.json"}};
    std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
};

}  // namespace testing_support
