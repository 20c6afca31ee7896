/*
 * Fills plain and rounded rectangles, through SDL when there is a renderer and through ImGui's
 * draw list otherwise. A fill is stored in whole pixels and its address put into the draw list;
 * drawFill reads it only when the list is rendered, so begin() must not clear the fills before
 * that.
 */
#include "shapes.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {
void drawFill(const ImDrawList*, const ImDrawCmd* command) {
    const auto& fill = *static_cast<const RectFiller::Fill*>(command->UserCallbackData);
    // Red sits in the lowest byte and alpha in the highest: 0x80FF0000 is blue at about half
    // opacity.
    const Uint8 alpha = static_cast<Uint8>(fill.colour >> 24);
    SDL_SetRenderDrawBlendMode(fill.renderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(fill.renderer, static_cast<Uint8>(fill.colour), static_cast<Uint8>(fill.colour >> 8),
                           static_cast<Uint8>(fill.colour >> 16), alpha);
    const SDL_Rect rect{fill.x, fill.y, fill.w, fill.h};
    SDL_RenderFillRect(fill.renderer, &rect);
    SDL_SetRenderDrawBlendMode(fill.renderer, SDL_BLENDMODE_BLEND);
}

int toPixel(float points, float scale) { return static_cast<int>(std::lround(points * scale)); }
}  // namespace

void RectFiller::fill(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour) {
    if (b.x <= a.x || b.y <= a.y || (colour >> 24) == 0) return;
    paintedMin_ = ImVec2(std::min(paintedMin_.x, a.x), std::min(paintedMin_.y, a.y));
    paintedMax_ = ImVec2(std::max(paintedMax_.x, b.x), std::max(paintedMax_.y, b.y));
    if (!renderer_ || fills_.size() == fills_.capacity()) {
        list.AddRectFilled(a, b, colour);
        return;
    }
    const int x0 = toPixel(a.x, scale_), y0 = toPixel(a.y, scale_);
    // The size is the difference of the rounded edges, so neighbours that share an edge meet
    // exactly. At scale 1.5, spans 0 to 1 and 1 to 2 become 2 and 1 pixels, where rounding each
    // width would give 2 and 2 and overlap.
    fills_.push_back({renderer_, x0, y0, toPixel(b.x, scale_) - x0, toPixel(b.y, scale_) - y0, colour});
    list.AddCallback(drawFill, &fills_.back());
}

void fillRoundedRect(RectFiller& filler, ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour, float radius) {
    // Half the shorter side caps the radius: a 40 by 10 box with radius 8 gets 5, and the middle
    // band, now without height, is skipped by fill.
    const float r = std::floor(std::min(radius, std::min(b.x - a.x, b.y - a.y) / 2));
    if (r < 1) {
        filler.fill(list, a, b, colour);
        return;
    }
    filler.fill(list, ImVec2(a.x, a.y + r), ImVec2(b.x, b.y - r), colour);
    filler.fill(list, ImVec2(a.x + r, a.y), ImVec2(b.x - r, a.y + r), colour);
    filler.fill(list, ImVec2(a.x + r, b.y - r), ImVec2(b.x - r, b.y), colour);
    const ImVec2 centres[4] = {{a.x + r, a.y + r}, {b.x - r, a.y + r}, {b.x - r, b.y - r}, {a.x + r, b.y - r}};
    // Quarter turns, clockwise from the top-left corner (ImGui's 12-step circle).
    const int from[4] = {6, 9, 0, 3};
    for (int corner = 0; corner < 4; ++corner) {
        list.PathLineTo(centres[corner]);
        list.PathArcToFast(centres[corner], r, from[corner], from[corner] + 3);
        list.PathFillConvex(colour);
    }
}

}  // namespace desktop
