#pragma once
// Filled shapes drawn so that SDL's software renderer stays fast: it walks the
// bounding box of every triangle, so a rounded rectangle filled as one fan
// costs its area many times over. Here it is three plain bands and four small
// corner fans, each triangle no larger than it must be.
#include <imgui.h>

#include <algorithm>

namespace desktop {

inline void fillRoundedRect(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour, float radius) {
    const float r = std::min(radius, std::min(b.x - a.x, b.y - a.y) / 2);
    if (r < 1) {
        list.AddRectFilled(a, b, colour);
        return;
    }
    list.AddRectFilled(ImVec2(a.x, a.y + r), ImVec2(b.x, b.y - r), colour);
    list.AddRectFilled(ImVec2(a.x + r, a.y), ImVec2(b.x - r, a.y + r), colour);
    list.AddRectFilled(ImVec2(a.x + r, b.y - r), ImVec2(b.x - r, b.y), colour);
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
