// At a pixel density above 1 (a phone's device pixel ratio, a dense desktop
// screen) ImGui's draw data must fill the whole framebuffer: Debian's SDL
// renderer backend alone would draw the vertices unscaled, into the top-left.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

#include "imgui_render.h"

namespace {

Uint32 pixelAt(SDL_Surface* surface, int x, int y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    return row[x] & 0xFFFFFF;
}

TEST(HiDpiRender, ARectangleLandsWhereItIsAtEveryPixelDensity) {
    for (const float density : {1.0f, 2.0f, 3.0f}) {
        const int logical = 100, pixels = static_cast<int>(logical * density);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, pixels, pixels, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(surface, nullptr);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(static_cast<float>(logical), static_cast<float>(logical));
        io.DisplayFramebufferScale = ImVec2(density, density);
        ImGui_ImplSDLRenderer_Init(renderer);
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui::NewFrame();
        // The bottom-right quarter of the window, in window units.
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(50, 50), ImVec2(100, 100), IM_COL32(255, 0, 0, 255));
        ImGui::Render();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        desktop::renderImGui(renderer, ImGui::GetDrawData());
        SDL_RenderFlush(renderer);

        const auto at = [&](float x, float y) {
            return pixelAt(surface, static_cast<int>(x * density), static_cast<int>(y * density));
        };
        EXPECT_EQ(at(75, 75), 0xFF0000u) << "density " << density;
        EXPECT_EQ(at(99, 99), 0xFF0000u) << "density " << density;
        EXPECT_EQ(at(30, 30), 0x000000u) << "density " << density;  // unscaled, the rectangle would be here
        EXPECT_EQ(at(75, 30), 0x000000u) << "density " << density;
        // The renderer is left as it was found.
        float sx = 0, sy = 0;
        SDL_RenderGetScale(renderer, &sx, &sy);
        EXPECT_EQ(sx, 1.0f);

        ImGui_ImplSDLRenderer_Shutdown();
        ImGui::DestroyContext();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
}

}  // namespace
