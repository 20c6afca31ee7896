#include "game_window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/file_drop.h"

namespace desktop {

namespace {
// The window starts at the canvas size, times the screen's pixel density where
// the desktop reports it in pixels (X11 on a dense screen), or smaller, keeping
// the shape, when the screen is not that tall.
void startSize(int& width, int& height) {
    float scale = 1;
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) == 0 && dpi > 0)
        scale = std::clamp(std::floor(dpi / 96.0f + 0.25f), 1.0f, 3.0f);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        const float room = static_cast<float>(usable.h) * 0.95f;
        scale = std::min(scale, room / kCanvasHeight);
    }
    width = static_cast<int>(kCanvasWidth * scale);
    height = static_cast<int>(kCanvasHeight * scale);
}

}  // namespace

std::unique_ptr<GameWindow> GameWindow::open(WindowLook look, std::string& problem) {
    std::unique_ptr<GameWindow> window(new GameWindow());
    window->look_ = std::move(look);
    int width = 0, height = 0;
    startSize(width, height);
    window->window_ = SDL_CreateWindow("pfand", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window->window_) {
        problem = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window->window_, static_cast<int>(kCanvasWidth / 4), static_cast<int>(kCanvasHeight / 4));
    window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Without a GPU (a plain X server, Xvfb) the software renderer draws the same.
    if (!window->renderer_) window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!window->renderer_) {
        problem = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(window->renderer_, &info) == 0) {
        window->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        // A GPU or OpenGL rasteriser (even Mesa's on the CPU) draws triangles
        // cheaply, and each fill of SDL's own would split the batch of draws.
        window->fillsBySdl_ = info.name && std::strcmp(info.name, "software") == 0;
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the window is kept between runs
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    // SDL's software renderer (no GPU) spends most of a frame on the thin
    // anti-aliasing triangles around rounded shapes; plain edges cost a third.
    ImGui::GetStyle().AntiAliasedFill = false;
    ImGui_ImplSDL2_InitForSDLRenderer(window->window_);
    ImGui_ImplSDLRenderer_Init(window->renderer_);
    window->imguiReady_ = true;

    window->fonts_ = std::make_unique<FontSet>(window->look_.fonts, window->look_.glyphs, window->look_.theme.fonts());
    window->pictures_ = std::make_unique<PictureCache>(window->renderer_, window->look_.pictures);
    window->view_ = std::make_unique<SceneView>(window->look_.theme, *window->fonts_, *window->pictures_);
    return window;
}

GameWindow::~GameWindow() {
    view_.reset();
    pictures_.reset();
    if (imguiReady_) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void GameWindow::resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    // The X server answers the resize in its own time; wait for its event, briefly.
    for (int tries = 0; tries < 50; ++tries) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w == width && h == height) return;
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

void GameWindow::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) closeRequested_ = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == SDL_GetWindowID(window_))
            closeRequested_ = true;
        if (event.type == SDL_DROPFILE && event.drop.file) {
            // The game takes it (the saved-game screen imports a dropped save) or lets it be.
            platform::dropFile(std::filesystem::path(event.drop.file));
            SDL_free(event.drop.file);
        }
    }
}

std::optional<std::string> GameWindow::drawFrame(platform::Scene* scene, PointerInput input,
                                                 const std::filesystem::path* shot) {
    pollEvents();
    int windowW = 0, windowH = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    SDL_GetRendererOutputSize(renderer_, &pixelsW, &pixelsH);
    const float framebufferScale = windowW > 0 ? static_cast<float>(pixelsW) / static_cast<float>(windowW) : 1.0f;
    const CanvasFit fit = CanvasFit::into(static_cast<float>(windowW), static_cast<float>(windowH));
    const float pixelScale = fit.scale * framebufferScale;

    // Fonts and pictures follow the window's pixel scale, so text and pictures stay sharp.
    const bool fontsRebuilt = fonts_->buildFor(pixelScale);
    if (fontsRebuilt) ImGui_ImplSDLRenderer_DestroyFontsTexture();
    if (scene != boundScene_ || generation_ != boundGeneration_) {
        view_->bind(scene);
        boundScene_ = scene;
        boundGeneration_ = generation_;
        boundPixelScale_ = pixelScale;
    } else if (fontsRebuilt || std::abs(pixelScale - boundPixelScale_) > 0.01f) {
        pictures_->clear();
        view_->bindResources(pixelScale);
        boundPixelScale_ = pixelScale;
    }
    // Pictures are decoded off this thread; those finished since take their places.
    if (shot) pictures_->finishDecoding();
    if (pictures_->takeDecoded()) view_->bindResources(pixelScale);

    ImGui_ImplSDLRenderer_NewFrame();
    // The backend has made the font texture; ImGui's own copies of its pixels
    // (alpha and colour) would only take memory from here on.
    if (fontsRebuilt) ImGui::GetIO().Fonts->ClearTexData();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The SDL backend asks OpenGL for the drawable size; the renderer knows it for sure.
    io.DisplayFramebufferScale = ImVec2(framebufferScale, framebufferScale);
    io.FontGlobalScale = 1.0f / framebufferScale;
    ImGui::NewFrame();
    view_->frame(fit, input, fillsBySdl_ ? renderer_ : nullptr, framebufferScale);
    ImGui::Render();

    const Colour background = look_.theme.background();
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(background & 0xFF), static_cast<Uint8>(background >> 8 & 0xFF),
                           static_cast<Uint8>(background >> 16 & 0xFF), 255);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    std::optional<std::string> problem;
    // Read before presenting: after a present the back buffer's content is undefined.
    if (shot) problem = writeShot(*shot);
    SDL_RenderPresent(renderer_);
    return problem;
}

std::optional<std::string> GameWindow::writeShot(const std::filesystem::path& file) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
    if (!surface) return std::string("shot: ") + SDL_GetError();
    std::optional<std::string> problem;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, surface->pixels, surface->pitch) != 0)
        problem = std::string("shot: cannot read the window: ") + SDL_GetError();
    else if (IMG_SavePNG(surface, file.c_str()) != 0)
        problem = "shot: cannot write " + file.string() + ": " + IMG_GetError();
    SDL_FreeSurface(surface);
    return problem;
}

}  // namespace desktop
