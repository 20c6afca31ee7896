#pragma once
// Text inside a box: broken at words to the box's width when asked, each line
// aligned on its own, the block aligned vertically, clipped to the box. Text
// too big for its box is drawn smaller (down to half) instead of overflowing.
// Allocates nothing, so it can run every frame.
#include <string_view>

#include <imgui.h>

#include "theme.h"

namespace desktop {

struct TextBox {
    ImVec2 min, max;
    Align align = Align::start;
    Align valign = Align::center;
    bool wrap = true;
};

void drawText(ImDrawList& list, ImFont* font, float size, const TextBox& box, std::string_view text, ImU32 colour);

}  // namespace desktop
