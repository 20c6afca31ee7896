/*
 * Builds the windowed game in a fixed order and takes it down again. start installs the
 * process-wide services, loads the look, sets up sound, starts the session and opens the window
 * last; a failure at any step returns nothing and undoes what was installed. After that, playFrame
 * runs the session and draws, while prepareMusic uses spare time to compose the loop. For scripts,
 * drawDuring and addScriptCommands hook drawing and two commands into the runner, sharing one
 * frame counter.
 */
#include "window_game.h"

#include <SDL.h>

#include <cstdio>
#include <string_view>

#include "platform/debug_log.h"
#include "platform/music_player.h"
#include "platform/preferred_language.h"
#include "platform/settings.h"
#include "platform/sound_effects.h"
#include "script_runner.h"
#include "sdl_locales.h"
#include "sdl_music_player.h"
#include "sdl_platform.h"
#include "sdl_sound_effects.h"
#include "services/music_loop.h"

namespace desktop {

namespace {
// The game's own music loop, composed in code, in this format.
constexpr int kMusicRate = 44100;
constexpr int kMusicChannels = 2;
// Takes the loop by value so that its samples can be moved on instead of copied.
MusicSamples samplesOf(music::Pcm loop) { return {loop.sampleRate, loop.channels, std::move(loop.samples)}; }

// Returns a view into the caller's text, which must stay alive. The carriage return is dropped at
// the end for lines that end in CRLF.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}
}  // namespace

// What start installs process-wide, taken away again on every way out: the
// player before SDL goes, the log sink last.
struct WindowGame::Teardown {
    std::shared_ptr<SdlLogSink> sink;
    // Stays false until start has installed both the player and the effects, so an earlier failure
    // does not touch either.
    bool playerSet = false;
    // teardown_ is the first member of WindowGame and so is destroyed last, once the window and
    // the session are gone.
    ~Teardown() {
        // The effects before the music, whose device they play on.
        if (playerSet) platform::setSoundEffects(nullptr);
        if (playerSet) platform::setMusicPlayer(nullptr);
        if (sink) platform::log::removeSink(sink);
    }
};

std::unique_ptr<WindowGame> WindowGame::start(WindowGameOptions options, std::string& problem) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<WindowGame> game(new WindowGame());
    game->teardown_ = std::make_unique<Teardown>();
    if (!options.dataDir.empty()) platform::setDataDir(options.dataDir);
    game->teardown_->sink = std::make_shared<SdlLogSink>();
    platform::log::addSink(game->teardown_->sink);
    // A script means what it means in the terminal: links are only logged.
    if (options.scripted || !options.linkOpener) platform::setLinkOpener(std::make_unique<platform::LoggingLinkOpener>());
    else platform::setLinkOpener(std::move(options.linkOpener));
    platform::setPreferredLocales(sdlPreferredLocales);

    WindowLook look;
    if (auto bad = look.theme.loadFile(options.assetsDir / "theme.json")) {
        problem = *bad;
        return nullptr;
    }
    if (auto bad = look.fonts.check()) {
        problem = *bad;
        return nullptr;
    }
    look.pictures = options.assetsDir / "pictures";
    // Before the game scene loads: its music component takes the player when it is created.
    // The loop comes later (prepareMusic), except for a script, which wants the same run every time.
    auto music = std::make_unique<SdlMusicPlayer>(kMusicRate, kMusicChannels);
    // Ownership moves to the platform below, so this plain pointer is kept for prepareMusic. It is
    // good until Teardown takes the player away.
    game->music_ = music.get();
    // Without an open device nothing is composed: composer_ stays empty and prepareMusic returns
    // at once.
    if (music->deviceOpen() && options.scripted) music->setSamples(samplesOf(music::composeLoop(kMusicRate)));
    else if (music->deviceOpen()) game->composer_ = std::make_unique<music::LoopComposer>(kMusicRate);
    platform::setMusicPlayer(std::move(music));
    // On the device the music player opened.
    platform::setSoundEffects(std::make_unique<SdlSoundEffects>());
    game->teardown_->playerSet = true;

    game->session_ = std::make_unique<game::Session>(options.assetsDir, options.scripted ? game::ClockKind::virtual_
                                                                                         : game::ClockKind::real);
    // Whatever hook the session set is kept and called first. The captured pointer stays good when
    // start returns, because only the unique_ptr moves, not the game.
    auto previous = game->session_->loop().onSceneLoaded;
    WindowGame* self = game.get();
    game->session_->loop().onSceneLoaded = [previous, self](platform::Scene& scene) {
        if (previous) previous(scene);
        // There is no window yet while session_->start() runs, so a scene loaded then has nothing
        // to notify.
        if (self->window_) self->window_->sceneChanged();
    };
    if (auto bad = game->session_->start()) {
        problem = *bad;
        return nullptr;
    }
    // The glyphs depend on the session's languages, so the look is completed here and the window
    // opens after the session has started.
    look.glyphs = glyphRanges(game->session_->languages());
    game->window_ = GameWindow::open(std::move(look), problem);
    if (!game->window_) return nullptr;
    game->window_->view().setTypedElsewhere(options.typedElsewhere);
    return game;
}

// The window goes before the session whose scenes it draws. After a failed start either may be
// empty, and reset then does nothing.
WindowGame::~WindowGame() {
    window_.reset();
    session_.reset();
}

void WindowGame::playFrame() {
    session_->runFrame();
    window_->drawFrame(session_->loop().scene(), PointerInput::player);
}

// The clock is read only between steps, so a call makes at least one step, even with a budget of
// zero, and can overrun by the length of one step.
void WindowGame::prepareMusic(std::chrono::microseconds budget) {
    if (!composer_) return;
    const auto until = std::chrono::steady_clock::now() + budget;
    while (!composer_->step())
        if (std::chrono::steady_clock::now() >= until) return;
    music_->setSamples(samplesOf(composer_->take()));
    // Emptying composer_ marks the work as done: composingMusic turns false and later calls return
    // at once.
    composer_.reset();
}

std::optional<std::string> WindowGame::draw(const std::filesystem::path* shot) {
    return window_->drawFrame(session_->loop().scene(), PointerInput::ignored, shot);
}

// Both hooks capture this, so the runner must not call them once the game is gone. If one command
// calls afterFrame 150 times from a count of zero, it draws at calls 60 and 120, and afterCommand
// draws the final state.
void WindowGame::drawDuring(headless::ScriptRunner& runner) {
    runner.afterFrame = [this] {
        if (++framesSinceDrawn_ < 60) return;
        framesSinceDrawn_ = 0;
        draw();
    };
    runner.afterCommand = [this] {
        framesSinceDrawn_ = 0;
        draw();
    };
}

void WindowGame::addScriptCommands(headless::ScriptRunner& runner) {
    runner.addCommand("shot", "shot FILE.png            write a screenshot of the window",
                      [this](std::string_view rest) -> std::optional<std::string> {
                          const std::filesystem::path path(trimmed(rest));
                          if (path.empty()) return "shot takes a file name";
                          // A shot is a drawing too, so the count towards the next one starts
                          // again.
                          framesSinceDrawn_ = 0;
                          return draw(&path);
                      });
    runner.addCommand("window", "window WIDTH HEIGHT       resize the window (the canvas is scaled to fit)",
                      [this](std::string_view rest) -> std::optional<std::string> {
                          int width = 0, height = 0;
                          // sscanf needs text that ends in a null character, which a string_view
                          // does not promise.
                          const std::string sizes(trimmed(rest));
                          char extra = 0;
                          // The extra %c catches anything after the height: "800 600" fills two
                          // fields and passes, "800 600 x" fills three and "800" only one, so both
                          // are refused.
                          if (std::sscanf(sizes.c_str(), "%d %d %c", &width, &height, &extra) != 2 || width < 100 ||
                              height < 100 || width > 8192 || height > 8192)
                              return "window takes a width and a height of 100 to 8192";
                          window_->resize(width, height);
                          return std::nullopt;
                      });
}

}  // namespace desktop
