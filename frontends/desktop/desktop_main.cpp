#include "desktop_main.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <iostream>

#include "game/session.h"
#include "game_window.h"
#include "leak_check.h"
#include "platform/files.h"
#include "platform/folder_locks.h"
#include "platform/music_player.h"
#include "platform/preferred_language.h"
#include "platform/sound_effects.h"
#include "platform/settings.h"
#include "script_runner.h"
#include "sdl_locales.h"
#include "sdl_music_player.h"
#include "sdl_sound_effects.h"
#include "sdl_platform.h"
#include "services/music_loop.h"

namespace desktop {

namespace {
bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The game's own music loop, composed in code.
MusicSamples gameMusic() {
    music::Pcm loop = music::composeLoop();
    return {loop.sampleRate, loop.channels, std::move(loop.samples)};
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// SDL turns SIGTERM and SIGINT into a quit event but leaves SIGHUP (the terminal
// that started the game closed) to end the process unsaved: it stops the game
// between frames instead, as the others do. Set by the handler and by a close.
volatile std::sig_atomic_t stopRequested = 0;

void onHangUp(int) { stopRequested = 1; }

void installHangUpHandler() {
    struct sigaction action {};
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

// A player who started the game from the menu (a second time, say) sees no
// terminal: the window tells as well. A script only writes, as nobody is there to answer.
int cannotStart(const std::string& problem, bool scripted) {
    std::cerr << "pfand: " << problem << '\n';
    if (!scripted) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "pfand", problem.c_str(), nullptr);
    return 1;
}

int playInteractively(game::Session& session, GameWindow& window) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    while (!window.closeRequested() && !stopRequested) {
        const Uint64 begun = SDL_GetPerformanceCounter();
        session.runFrame();
        window.drawFrame(session.loop().scene(), PointerInput::player);
        if (!window.hasVsync()) {
            // No vertical sync to wait for: hold the frame to about 1/60 s.
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - begun) / static_cast<double>(frequency);
            if (spent < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - spent) * 1000));
        }
    }
    // Closed, or SIGTERM/SIGINT (SDL turns them into a quit event): the game keeps its state.
    session.quit();
    return 0;
}

int playScript(game::Session& session, GameWindow& window, const std::string& file) {
    // Read whole before the first line runs, as in the terminal.
    std::string text;
    if (platform::FileResult read = platform::readWholeFile(file, text); !read.ok()) {
        std::cerr << "pfand: cannot read script " << file << " (" << read.error << ")\n";
        return 1;
    }
    std::istringstream script(text);
    headless::ScriptRunner runner(session, std::cout);
    // Closing the window (or SIGTERM/SIGINT, which SDL turns into a quit event, or
    // SIGHUP) stops the script between frames, as a stop signal does in the terminal.
    runner.setStopFlag(&stopRequested);
    auto draw = [&](const std::filesystem::path* shot = nullptr) {
        auto problem = window.drawFrame(session.loop().scene(), PointerInput::ignored, shot);
        if (window.closeRequested()) stopRequested = 1;
        return problem;
    };
    // Long waits draw once a second of game time, so the window stays alive
    // without drawing thousands of frames nobody sees.
    int framesSinceDrawn = 0;
    runner.afterFrame = [&] {
        if (++framesSinceDrawn < 60) return;
        framesSinceDrawn = 0;
        draw();
    };
    runner.afterCommand = [&] {
        framesSinceDrawn = 0;
        draw();
    };
    runner.addCommand("shot", "shot FILE.png            write a screenshot of the window",
                      [&](std::string_view rest) -> std::optional<std::string> {
                          const std::filesystem::path path(trimmed(rest));
                          if (path.empty()) return "shot takes a file name";
                          return draw(&path);
                      });
    runner.addCommand("window", "window WIDTH HEIGHT       resize the window (the canvas is scaled to fit)",
                      [&](std::string_view rest) -> std::optional<std::string> {
                          int width = 0, height = 0;
                          const std::string sizes(trimmed(rest));
                          char extra = 0;
                          if (std::sscanf(sizes.c_str(), "%d %d %c", &width, &height, &extra) != 2 || width < 100 ||
                              height < 100 || width > 8192 || height > 8192)
                              return "window takes a width and a height of 100 to 8192";
                          window.resize(width, height);
                          return std::nullopt;
                      });
    const int status = runner.run(script);
    // The end of the script, quit or a close: the game keeps its state.
    session.quit();
    return status;
}
}  // namespace

std::optional<int> runInWindow(const WindowOptions& options) {
    if (!displayNamed()) return std::nullopt;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "pfand: the display cannot be used (" << SDL_GetError() << "), playing in the terminal\n";
        return std::nullopt;
    }
    struct SdlQuit {
        ~SdlQuit() {
            keepLibrariesForTheLeakCheck();
            SDL_Quit();
        }
    } sdlQuit;
    // When the named display cannot be reached, SDL settles for a window that
    // shows nowhere; only someone who asks for such a driver gets it.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        std::cerr << "pfand: the display cannot be reached, playing in the terminal\n";
        return std::nullopt;
    }
    const bool scripted = !options.script.empty();
    const std::filesystem::path assets = options.assetsDir.empty() ? platform::assetsDir() : std::filesystem::path(options.assetsDir);
    if (!options.dataDir.empty()) platform::setDataDir(options.dataDir);
    else if (auto folder = preferencesFolder()) platform::setDataDir(*folder);

    // A second game on the folder says so before the slow work below (the music is
    // composed); the session takes the folder for good when it starts, and says the
    // same should another game have taken it in between.
    {
        platform::FolderOwnership probe;
        if (probe.take(platform::dataDir(), platform::FolderOwnership::Wait::no) == platform::FolderOwnership::Outcome::busy)
            return cannotStart(platform::alreadyRunning(platform::dataDir()), scripted);
    }

    auto logSink = std::make_shared<SdlLogSink>();
    platform::log::addSink(logSink);
    struct SinkRemoval {
        std::shared_ptr<SdlLogSink> sink;
        ~SinkRemoval() { platform::log::removeSink(sink); }
    } sinkRemoval{logSink};
    // A script means what it means in the terminal: links are only logged.
    if (scripted) platform::setLinkOpener(std::make_unique<platform::LoggingLinkOpener>());
    else platform::setLinkOpener(std::make_unique<SdlLinkOpener>());
    platform::setPreferredLocales(sdlPreferredLocales);

    WindowLook look;
    if (auto problem = look.theme.loadFile(assets / "theme.json")) {
        std::cerr << "pfand: " << *problem << '\n';
        return 1;
    }
    if (auto problem = look.fonts.check()) {
        std::cerr << "pfand: " << *problem << '\n';
        return 1;
    }
    look.pictures = assets / "pictures";
    // Before the game scene loads: its music component takes the player when it is created.
    platform::setMusicPlayer(std::make_unique<SdlMusicPlayer>(gameMusic()));
    // On the device the music player opened.
    platform::setSoundEffects(std::make_unique<SdlSoundEffects>());
    struct PlayerRemoval {
        // The players go before SDL does, on every way out; the effects first.
        ~PlayerRemoval() {
            platform::setSoundEffects(nullptr);
            platform::setMusicPlayer(nullptr);
        }
    } playerRemoval;

    game::Session session(assets, scripted ? game::ClockKind::virtual_ : game::ClockKind::real);
    GameWindow* shown = nullptr;
    auto previous = session.loop().onSceneLoaded;
    session.loop().onSceneLoaded = [previous, &shown](platform::Scene& scene) {
        if (previous) previous(scene);
        if (shown) shown->sceneChanged();
    };
    if (auto problem = session.start()) return cannotStart(*problem, scripted);
    look.glyphs = glyphRanges(session.languages());
    std::string problem;
    auto window = GameWindow::open(std::move(look), problem);
    if (!window) {
        std::cerr << "pfand: " << problem << '\n';
        return 1;
    }
    shown = window.get();
    installHangUpHandler();
    const int status = scripted ? playScript(session, *window, options.script) : playInteractively(session, *window);
    shown = nullptr;
    return status;
}

}  // namespace desktop
