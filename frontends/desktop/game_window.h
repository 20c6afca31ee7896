#pragma once
// The game window: a portrait, phone-like SDL window (540 x 960 logical,
// resizable, HiDPI aware) with an SDL renderer and Dear ImGui, drawing the
// current scene through the generic renderer.
//
// Supports: mouse and touch (SDL's touch-to-mouse events), keyboard for input
// fields, window resizing (canvas scaled and letterboxed), pixel-exact
// screenshots. Not supported: several windows, gamepads.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "canvas_fit.h"
#include "font_set.h"
#include "picture_cache.h"
#include "scene_view.h"
#include "theme.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform {
class Scene;
}

namespace desktop {

struct WindowLook {
    Theme theme;
    FontFiles fonts;
    std::vector<ImWchar> glyphs;
    std::filesystem::path pictures;
};

class GameWindow {
public:
    // Opens the window; the problem when it cannot (no display, no renderer).
    static std::unique_ptr<GameWindow> open(WindowLook look, std::string& problem);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Draws the scene as it is now and shows it; with a shot path, also writes
    // the picture to that PNG file (the problem when it cannot).
    std::optional<std::string> drawFrame(platform::Scene* scene, PointerInput input,
                                         const std::filesystem::path* shot = nullptr);
    // Marks the bound scene as gone, so the next frame binds the scene anew.
    void sceneChanged() { boundGeneration_ = ~0ull; ++generation_; }
    bool closeRequested() const { return closeRequested_; }
    // Resizes the window as a player dragging its border would.
    void resize(int width, int height);
    bool hasVsync() const { return vsync_; }
    SDL_Renderer* renderer() const { return renderer_; }
    const SceneView& view() const { return *view_; }
    SceneView& view() { return *view_; }
    const WindowLook& look() const { return look_; }

private:
    GameWindow() = default;
    void pollEvents();
    std::optional<std::string> writeShot(const std::filesystem::path& file);

    WindowLook look_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool imguiReady_ = false;
    bool vsync_ = false;
    // Plain areas go to SDL's own fill only on its software renderer; elsewhere
    // they stay in the draw list, batched with the rest.
    bool fillsBySdl_ = false;
    std::unique_ptr<FontSet> fonts_;
    std::unique_ptr<PictureCache> pictures_;
    std::unique_ptr<SceneView> view_;
    platform::Scene* boundScene_ = nullptr;
    unsigned long long generation_ = 0, boundGeneration_ = ~0ull;
    float boundPixelScale_ = 0;
    bool closeRequested_ = false;
    std::optional<ImVec2> pressedAt_;  // where this frame's last press or release happened
};

}  // namespace desktop
