// pfand in the browser: the desktop's game window (the same session, scenes,
// renderer, music player and link opener) driven by the browser's frame
// callback instead of a blocking loop. The page (page/index.html) mounts the
// IndexedDB-backed data folder at /data and loads it before main runs.
//
// The page reaches the game through the functions below (called with ccall):
// the save when the page is hidden or closed, the accessible mirror's presses,
// and for tests the text runner's commands ("?test" in the address also puts
// the game on the runner's virtual clock, moved only by those commands).
#include <emscripten.h>
#include <emscripten/html5.h>
#include <SDL.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "persistence/key_pool.h"
#include "persistence/save_worker.h"
#include "persistence/save_file_codec.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/open_link.h"
#include "platform/settings.h"
#include "scene_mirror.h"
#include "script_runner.h"
#include "window_game.h"

namespace {

// Keys ready for a whole autosave and a save on leaving the page right after it.
constexpr std::size_t kReadyKeys = 69 + 16;
// How often the mirror is compared with the scene: often enough to follow a
// screen change at once for a listener, rarely enough to cost nothing.
constexpr int kMirrorEveryFrames = 10;
// A frame's share of an autosave: the save ends within a few frames, and no
// gap between frames grows by more than this (and the commit, its last piece).
constexpr std::chrono::milliseconds kSaveBudget{4};

struct Web {
    std::unique_ptr<desktop::WindowGame> game;
    std::ostringstream output;
    std::unique_ptr<headless::ScriptRunner> runner;
    bool testMode = false;
    bool noKeysAhead = false;  // for the figures: every key derived during the save
    std::string mirror;
    int framesToMirror = 0;
    double lastFrameMs = 0;  // CPU time of the game's last frame
    double lastCallbackMs = 0;  // the whole frame callback: the frame and its spare-time work
    bool drawnOnce = false;
};
Web* app = nullptr;

platform::Scene* scene() { return app && app->game ? app->game->session().loop().scene() : nullptr; }

void updateMirror(bool now) {
    if (!now && --app->framesToMirror > 0) return;
    app->framesToMirror = kMirrorEveryFrames;
    platform::Scene* current = scene();
    if (!current) return;
    std::string mirror = web::mirrorOf(*current, app->game->window().look().theme);
    if (mirror == app->mirror) return;
    app->mirror = std::move(mirror);
    EM_ASM({ if (Module.pfandMirror) Module.pfandMirror(UTF8ToString($0)); }, app->mirror.c_str());
}

// Derives a key ahead in the frame's spare time (about 0.7 ms each), so that
// an autosave on this one thread does not have to.
void prepareKeys() {
    static const std::string password = platform::settings().textOr("save_password", "");
    if (!password.empty() && !app->noKeysAhead) persistence::KeyPool::instance().prepare(password, kReadyKeys, 1);
}

void frame() {
    const double begun = emscripten_get_now();
    if (app->testMode) app->game->draw();  // the test's commands move the game
    else app->game->playFrame();
    app->lastFrameMs = emscripten_get_now() - begun;
    if (!app->drawnOnce) {
        app->drawnOnce = true;
        EM_ASM({ if (Module.pfandFirstFrame) Module.pfandFirstFrame(); });
    }
    // The frame's spare time: a save in flight a piece at a time, the music
    // loop likewise, keys derived ahead.
    persistence::SaveWorker::instance().advance(kSaveBudget);
    if (app->game->composingMusic()) {
        app->game->prepareMusic();
        if (!app->game->composingMusic()) EM_ASM({ if (Module.pfandMusicReady) Module.pfandMusicReady(); });
    }
    prepareKeys();
    updateMirror(false);
    app->lastCallbackMs = emscripten_get_now() - begun;
}

const char* answer(std::string text) {
    static std::string kept;
    kept = std::move(text);
    return kept.c_str();
}

}  // namespace

extern "C" {

// Saves the whole state now and puts the files in place (then copied to
// IndexedDB): the page calls it when it is hidden or closed.
EMSCRIPTEN_KEEPALIVE void pfand_save() {
    if (app && app->game) app->game->session().quit();
}

// Runs one line of the text runner's commands; returns what it printed.
EMSCRIPTEN_KEEPALIVE const char* pfand_command(const char* line) {
    if (!app || !app->game) return "error: the game has not started\n";
    if (!app->runner) {
        app->runner = std::make_unique<headless::ScriptRunner>(app->game->session(), app->output);
        app->game->addScriptCommands(*app->runner);
        // On the virtual clock the commands move the game, so they draw it too;
        // otherwise the frame callback draws, taking the player's taps (a draw
        // here would take them away from it).
        if (app->testMode) app->game->drawDuring(*app->runner);
    }
    app->output.str({});
    app->runner->execute(line);
    updateMirror(true);
    return answer(app->output.str());
}

EMSCRIPTEN_KEEPALIVE const char* pfand_mirror_press(const char* path) {
    platform::Scene* current = scene();
    const char* result = answer(current ? web::pressThroughMirror(*current, path) : "no scene");
    updateMirror(true);
    return result;
}

EMSCRIPTEN_KEEPALIVE const char* pfand_mirror_slide(const char* path, float value) {
    platform::Scene* current = scene();
    const char* result = answer(current ? web::slideThroughMirror(*current, path, value) : "no scene");
    updateMirror(true);
    return result;
}

EMSCRIPTEN_KEEPALIVE const char* pfand_mirror_type(const char* path, const char* text) {
    platform::Scene* current = scene();
    return answer(current ? web::typeThroughMirror(*current, path, text) : "no scene");
}

// For the figures: the CPU time of the last frame (alone and with its spare-time work) and the keys ready.
EMSCRIPTEN_KEEPALIVE double pfand_last_frame_ms() { return app ? app->lastFrameMs : 0; }
EMSCRIPTEN_KEEPALIVE double pfand_last_callback_ms() { return app ? app->lastCallbackMs : 0; }
EMSCRIPTEN_KEEPALIVE int pfand_ready_keys() { return static_cast<int>(persistence::KeyPool::instance().ready()); }

// For the figures: count derivations with the save files' parameters; milliseconds taken.
EMSCRIPTEN_KEEPALIVE double pfand_bench_pbkdf2(int count) {
    persistence::Salt salt{};
    platform::crypto::secureRandom(salt);
    const double begun = emscripten_get_now();
    for (int i = 0; i < count; ++i) persistence::deriveCipherKey("Pfand12345", salt);
    return emscripten_get_now() - begun;
}

}  // extern "C"

int main() {
    // Keys reach the game only while its canvas has the focus, so that typing
    // into the page's own fields (the mirror's) is not typed twice.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        EM_ASM({ console.error("pfand: no video: " + UTF8ToString($0)); }, SDL_GetError());
        return 1;
    }
    static Web state;
    app = &state;
    app->testMode = EM_ASM_INT({ return Module.pfandTest ? 1 : 0; }) != 0;
    app->noKeysAhead = EM_ASM_INT({ return Module.pfandNoKeysAhead ? 1 : 0; }) != 0;
    // Every commit of save files is copied to IndexedDB; the page runs one copy
    // at a time, in one transaction, and another after it if more came meanwhile.
    platform::setCommitHook([] { EM_ASM({ if (Module.pfandPersist) Module.pfandPersist(); }); });
    // One thread: saves go a piece a frame (a script's saves stay whole, as its frames are virtual).
    if (!app->testMode) persistence::SaveWorker::instance().saveDuringFrames(true);

    desktop::WindowGameOptions options;
    options.assetsDir = "/assets";
    options.dataDir = "/data";
    options.scripted = app->testMode;
    options.linkOpener = std::make_unique<platform::SystemLinkOpener>();
    options.typedElsewhere = true;
    std::string problem;
    app->game = desktop::WindowGame::start(std::move(options), problem);
    if (!app->game) {
        EM_ASM({ if (Module.pfandFailed) Module.pfandFailed(UTF8ToString($0)); }, problem.c_str());
        return 1;
    }
    updateMirror(true);
    EM_ASM({ if (Module.pfandStarted) Module.pfandStarted(); });
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
