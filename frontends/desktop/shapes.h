#pragma once
// Filled shapes drawn so that SDL's software renderer stays fast. It walks the
// bounding box of every triangle, so a rounded rectangle filled as one fan
// costs its area many times over, and even a plain one twice. Plain areas are
// therefore filled by SDL itself (SDL_RenderFillRect, through a draw-list
// callback that runs in drawing order), and a rounded rectangle is three such
// bands and four small corner fans.
#include <imgui.h>

#include <cfloat>
#include <vector>

struct SDL_Renderer;

namespace desktop {

class RectFiller {
public:
    // Room for capacity fills a frame; more fall back to the draw list.
    void reserve(std::size_t capacity) { fills_.reserve(capacity); }
    // Starts a frame; without a renderer (tests), every fill goes to the draw list.
    void begin(SDL_Renderer* renderer, float framebufferScale) {
        renderer_ = renderer;
        scale_ = framebufferScale;
        fills_.clear();
        forgetPainted();
    }
    void fill(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour);

    // The box around every fill since the last forgetPainted (empty: min > max).
    ImVec2 paintedMin() const { return paintedMin_; }
    ImVec2 paintedMax() const { return paintedMax_; }
    void forgetPainted() {
        paintedMin_ = ImVec2(FLT_MAX, FLT_MAX);
        paintedMax_ = ImVec2(-FLT_MAX, -FLT_MAX);
    }

    struct Fill {
        SDL_Renderer* renderer;
        int x, y, w, h;
        ImU32 colour;
    };

private:
    SDL_Renderer* renderer_ = nullptr;
    float scale_ = 1;
    // Never grows during a frame: the callbacks hold pointers into it until drawn.
    std::vector<Fill> fills_;
    ImVec2 paintedMin_{FLT_MAX, FLT_MAX}, paintedMax_{-FLT_MAX, -FLT_MAX};
};

void fillRoundedRect(RectFiller& filler, ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour, float radius);

}  // namespace desktop
