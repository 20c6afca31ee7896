#pragma once
// The notices over the scene (platform/toasts.h): toasts stacked above Back,
// newest lowest, each fading out after a few seconds; gains floating up from
// the button that earned them. They take no input and never cover Back.
//
// Looks come from the theme: "toast" and "toast.<kind>" for the cards, the
// style a gain names ("float.money") for its text. Texts are written once,
// when a notice appears or the language changes; a frame without news
// allocates nothing.
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "canvas_fit.h"
#include "font_set.h"
#include "picture_cache.h"
#include "platform/clock.h"
#include "platform/toasts.h"
#include "shapes.h"
#include "theme.h"

struct SDL_Texture;

namespace desktop {

class NoticeView {
public:
    // How many toasts show at once; the oldest give way to new ones.
    static constexpr std::size_t kShown = 3;

    NoticeView(const Theme& theme, FontSet& fonts, PictureCache& pictures);

    void bindResources(float pixelScale);
    // A new scene: the gains rising from the old one's buttons are gone with it.
    void sceneChanged();
    // Draws what is in sight at now (the game's clock) over the scene.
    void draw(ImDrawList& list, RectFiller& filler, const CanvasFit& fit, platform::Duration now);

    std::size_t toastsInSight() const { return toasts_.size(); }
    std::size_t floatsInSight() const { return floats_.size(); }

private:
    struct ShownToast {
        platform::Toast toast;
        const Style* style = nullptr;
        std::string text;
        int language = -2;
        SDL_Texture* picture = nullptr;
        bool pictureAsked = false;
    };
    struct ShownFloat {
        platform::FloatingText gain;
        const Style* style = nullptr;
        std::string text;
        int language = -2;
        int stack = 0;  // its place among the gains of the same press
    };

    void takeNews();
    void forgetOld(platform::Duration now);
    void drawToast(ImDrawList& list, RectFiller& filler, const CanvasFit& fit, ShownToast& shown, float bottom, float opacity);
    void drawFloat(ImDrawList& list, RectFiller& filler, const CanvasFit& fit, ShownFloat& shown, float age);

    const Theme& theme_;
    FontSet& fonts_;
    PictureCache& pictures_;
    float pixelScale_ = 1;
    std::uint64_t seenToast_ = 0, seenFloat_ = 0;
    std::vector<ShownToast> toasts_;
    std::vector<ShownFloat> floats_;
};

}  // namespace desktop
