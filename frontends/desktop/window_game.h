#pragma once
// The game in its window, set up the same way wherever it runs: the session
// with its scenes, the window with its look, the music player, the log sink
// and the link opener. The desktop drives it from a blocking loop, the browser
// from its frame callback; both call the same frame and script commands.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/session.h"
#include "game_window.h"
#include "platform/open_link.h"

namespace headless {
class ScriptRunner;
}
namespace music {
class LoopComposer;
}

namespace desktop {

class SdlMusicPlayer;

struct WindowGameOptions {
    std::filesystem::path assetsDir;
    std::filesystem::path dataDir;  // empty: the data folder is set already
    bool scripted = false;          // a virtual clock, and links only logged
    std::unique_ptr<platform::LinkOpener> linkOpener;  // the player's opener when not scripted
    bool typedElsewhere = false;  // text fields typed into by the page (see SceneView)
};

class WindowGame {
public:
    // SDL's video is initialised already. Nothing, with the problem, when the
    // look, the scene or the window cannot be had.
    static std::unique_ptr<WindowGame> start(WindowGameOptions options, std::string& problem);
    ~WindowGame();
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    game::Session& session() { return *session_; }
    GameWindow& window() { return *window_; }

    // One frame of the game and its drawing, taking the player's input.
    void playFrame();
    // Composes the music loop a piece at a time, for about budget after a
    // frame, until it is whole and goes to the music player: the game's start
    // and its first frames do not wait for it (a script's game composes it at
    // its start instead).
    void prepareMusic(std::chrono::microseconds budget = kMusicBudget);
    static constexpr std::chrono::milliseconds kMusicBudget{3};
    bool composingMusic() const { return composer_ != nullptr; }
    // Draws without running the game (a script between its frames); with a
    // shot path, also writes the picture there.
    std::optional<std::string> draw(const std::filesystem::path* shot = nullptr);
    // The window's commands for a script: "shot FILE.png" and "window W H".
    void addScriptCommands(headless::ScriptRunner& runner);
    // Draws after a script's commands and once a second of game time during
    // long waits, so the window stays alive without drawing every frame.
    void drawDuring(headless::ScriptRunner& runner);

private:
    WindowGame() = default;

    struct Teardown;
    std::unique_ptr<Teardown> teardown_;
    std::unique_ptr<game::Session> session_;
    std::unique_ptr<GameWindow> window_;
    int framesSinceDrawn_ = 0;
    SdlMusicPlayer* music_ = nullptr;  // the process's music player, set by start
    std::unique_ptr<music::LoopComposer> composer_;  // until the loop is whole
};

}  // namespace desktop
