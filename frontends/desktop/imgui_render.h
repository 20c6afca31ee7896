#pragma once
// Hands ImGui's draw data to SDL's renderer at the window's pixel density.
// Debian's SDL_Renderer backend (ImGui 1.86) scales the clip rectangles by the
// framebuffer scale but passes the vertices unscaled, so on a HiDPI screen (a
// phone's device pixel ratio of 3, a dense desktop screen) everything would be
// drawn into the top-left part. With SDL's own render scale set to the
// framebuffer scale, SDL scales the vertices and the backend leaves its clip
// rectangles alone; SDL's own fills in the draw list are then given in window
// units too (see fillUnitsPerWindowUnit).
struct SDL_Renderer;
struct ImDrawData;

namespace desktop {

void renderImGui(SDL_Renderer* renderer, ImDrawData* data);

// The scale of SDL's own fills (RectFiller) while renderImGui draws: 1, since
// SDL's render scale takes them to pixels.
inline constexpr float kFillUnitsPerWindowUnit = 1.0f;

}  // namespace desktop
