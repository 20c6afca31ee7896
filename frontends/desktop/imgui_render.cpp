/*
 * Draws ImGui's finished frame under a render scale that lasts only for that call.
 */
#include "imgui_render.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

namespace desktop {

void renderImGui(SDL_Renderer* renderer, ImDrawData* data) {
    const ImVec2 scale = data->FramebufferScale;
    const bool scaled = scale.x != 1.0f || scale.y != 1.0f;
    if (scaled) SDL_RenderSetScale(renderer, scale.x, scale.y);
    ImGui_ImplSDLRenderer_RenderDrawData(data);
    // SDL keeps the scale until told otherwise, so later drawing would inherit it.
    if (scaled) SDL_RenderSetScale(renderer, 1.0f, 1.0f);
}

}  // namespace desktop
