#pragma once
// One running game: settings, language tables, the frame loop over the game's
// scenes, and the clock. The game window and the headless runner both drive it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/sound_cues.h"
#include "platform/clock.h"
#include "platform/folder_locks.h"
#include "platform/frame_loop.h"
#include "platform/localization.h"

namespace game {

enum class ClockKind { real, virtual_ };

class Session {
public:
    // A virtual clock also makes the process's wall clock virtual (platform/wall_clock.h).
    Session(std::filesystem::path assetsDir, ClockKind clock);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes the data folder for this game (see platform::FolderOwnership), then
    // loads settings, language tables and the first scene: the sign-in scene, or
    // the game scene while there is no sign-in scene. Returns what went wrong,
    // platform::alreadyRunning() when another game owns the folder: then nothing
    // in it has been touched.
    std::optional<std::string> start();

    platform::FrameLoop& loop() { return *loop_; }
    platform::Clock& clock() { return *clock_; }
    // Null with a real clock.
    platform::VirtualClock* virtualClock() { return virtualClock_; }
    const platform::LanguageTables& languages() const { return platform::languageTables(); }

    // One frame of 1/60 s of virtual time (or of real time as it passed).
    void runFrame();

    // The quit hook: every front end calls it once when the game ends (the
    // window closed, the runner's quit, the end of a script, SIGTERM, SIGINT or SIGHUP
    // seen by the main loop; never from a signal handler). In the game scene,
    // once its save system has started, it saves the whole state and waits until
    // the files are in place, so that a quit keeps what an autosave would have
    // kept (not while a new game still shows its language panel: see
    // savesystem::SaveOnQuit). Call it on the main thread, between frames;
    // calling it again saves again.
    void quit();

    static constexpr int kSignInScene = 0;
    static constexpr int kGameScene = 1;

private:
    // Held for the whole run, so that no second game and no save tool's write
    // mixes its saves with this game's.
    platform::FolderOwnership owner_;
    std::filesystem::path assetsDir_;
    std::unique_ptr<platform::Clock> clock_;
    platform::VirtualClock* virtualClock_ = nullptr;
    std::unique_ptr<platform::FrameLoop> loop_;
    SoundCues soundCues_;
};

}  // namespace game
