#pragma once
// One running game: settings, language tables, the frame loop over the game's
// scenes, and the clock. The game window and the headless runner both drive it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/localization.h"

namespace game {

enum class ClockKind { real, virtual_ };

class Session {
public:
    Session(std::filesystem::path assetsDir, ClockKind clock);

    // Loads settings, language tables and the first scene: the sign-in scene,
    // or the game scene while there is no sign-in scene. Returns what went wrong.
    std::optional<std::string> start();

    platform::FrameLoop& loop() { return *loop_; }
    platform::Clock& clock() { return *clock_; }
    // Null with a real clock.
    platform::VirtualClock* virtualClock() { return virtualClock_; }
    const platform::LanguageTables& languages() const { return languages_; }

    // One frame of 1/60 s of virtual time (or of real time as it passed).
    void runFrame();

    static constexpr int kSignInScene = 0;
    static constexpr int kGameScene = 1;

private:
    std::filesystem::path assetsDir_;
    std::unique_ptr<platform::Clock> clock_;
    platform::VirtualClock* virtualClock_ = nullptr;
    platform::LanguageTables languages_;
    std::unique_ptr<platform::FrameLoop> loop_;
};

}  // namespace game
