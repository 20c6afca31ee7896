#include "desktop_main.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <iostream>

#include "leak_check.h"
#include "platform/files.h"
#include "platform/folder_locks.h"
#include "platform/settings.h"
#include "script_runner.h"
#include "sdl_platform.h"
#include "window_game.h"

namespace desktop {

namespace {
bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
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

int playInteractively(WindowGame& game) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    while (!game.window().closeRequested() && !stopRequested) {
        const Uint64 begun = SDL_GetPerformanceCounter();
        game.playFrame();
        game.prepareMusic();
        if (!game.window().hasVsync()) {
            // No vertical sync to wait for: hold the frame to about 1/60 s.
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - begun) / static_cast<double>(frequency);
            if (spent < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - spent) * 1000));
        }
    }
    // Closed, or SIGTERM/SIGINT (SDL turns them into a quit event): the game keeps its state.
    game.session().quit();
    return 0;
}

int playScript(WindowGame& game, const std::string& file) {
    // Read whole before the first line runs, as in the terminal.
    std::string text;
    if (platform::FileResult read = platform::readWholeFile(file, text); !read.ok()) {
        std::cerr << "pfand: cannot read script " << file << " (" << read.error << ")\n";
        return 1;
    }
    std::istringstream script(text);
    headless::ScriptRunner runner(game.session(), std::cout);
    // Closing the window (or SIGTERM/SIGINT, which SDL turns into a quit event, or
    // SIGHUP) stops the script between frames, as a stop signal does in the terminal.
    runner.setStopFlag(&stopRequested);
    game.addScriptCommands(runner);
    game.drawDuring(runner);
    for (auto* hook : {&runner.afterFrame, &runner.afterCommand}) {
        *hook = [&game, drawn = *hook] {
            drawn();
            if (game.window().closeRequested()) stopRequested = 1;
        };
    }
    const int status = runner.run(script);
    // The end of the script, quit or a close: the game keeps its state.
    game.session().quit();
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
    WindowGameOptions start;
    start.scripted = !options.script.empty();
    start.assetsDir = options.assetsDir.empty() ? platform::assetsDir() : std::filesystem::path(options.assetsDir);
    if (!options.dataDir.empty()) start.dataDir = options.dataDir;
    else if (auto folder = preferencesFolder()) start.dataDir = *folder;
    start.linkOpener = std::make_unique<SdlLinkOpener>();
    if (!start.dataDir.empty()) platform::setDataDir(start.dataDir);
    // A second game on the folder says so before the slow work of the start (the
    // music is composed); the session takes the folder for good when it starts, and
    // says the same should another game have taken it in between.
    {
        platform::FolderOwnership probe;
        if (probe.take(platform::dataDir(), platform::FolderOwnership::Wait::no) == platform::FolderOwnership::Outcome::busy)
            return cannotStart(platform::alreadyRunning(platform::dataDir()), start.scripted);
    }
    std::string problem;
    const bool scripted = start.scripted;
    auto game = WindowGame::start(std::move(start), problem);
    if (!game) return cannotStart(problem, scripted);
    installHangUpHandler();
    return !options.script.empty() ? playScript(*game, options.script) : playInteractively(*game);
}

}  // namespace desktop
