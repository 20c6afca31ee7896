#include "notice_view.h"

#include <algorithm>
#include <cfloat>
#include <chrono>

#include "platform/localization.h"
#include "platform/localized_text.h"
#include "text_draw.h"

namespace desktop {

namespace {
using Seconds = std::chrono::duration<float>;

// A toast comes in, stays and goes in this time; a gain rises for a shorter one.
constexpr float kToastIn = 0.15f, kToastStays = 3.2f, kToastOut = 0.6f;
constexpr float kFloatRises = 1.2f;
constexpr float kFloatHeight = 64;  // how far a gain rises, in canvas units
constexpr float kFloatLine = 28;    // between gains of one press

float ageOf(platform::Duration now, platform::Duration posted) { return Seconds(now - posted).count(); }

// Whole from the start (it slides in), fading out at the end: a card half
// seen through would mix its text with the row behind it.
float toastOpacity(float age) {
    const float left = kToastIn + kToastStays + kToastOut - age;
    return std::clamp(left / kToastOut, 0.0f, 1.0f);
}

ImVec2 at(const CanvasFit& fit, float x, float y) { return {fit.toWindowX(x), fit.toWindowY(y)}; }
}  // namespace

NoticeView::NoticeView(const Theme& theme, FontSet& fonts, PictureCache& pictures)
    : theme_(theme), fonts_(fonts), pictures_(pictures) {
    toasts_.reserve(platform::Toasts::kKept);
    floats_.reserve(platform::Toasts::kKept);
    // Gains from before this view belong to buttons it never drew.
    seenFloat_ = platform::toasts().lastFloatId();
}

void NoticeView::sceneChanged() {
    floats_.clear();
    seenFloat_ = platform::toasts().lastFloatId();
}

void NoticeView::bindResources(float pixelScale) {
    pixelScale_ = pixelScale;
    // The old textures went with the picture cache; each toast asks again.
    for (ShownToast& shown : toasts_) {
        shown.picture = nullptr;
        shown.pictureAsked = false;
    }
}

void NoticeView::takeNews() {
    platform::Toasts& channel = platform::toasts();
    if (channel.lastToastId() != seenToast_) {
        for (platform::Toast& toast : channel.toastsAfter(seenToast_)) {
            seenToast_ = toast.id;
            ShownToast shown;
            shown.style = &theme_.resolve(platform::ObjectKind::panel, "toast." + std::string(platform::toastKindName(toast.kind)));
            shown.toast = std::move(toast);
            toasts_.push_back(std::move(shown));
        }
        // Only the newest few are in sight; older ones make room.
        if (toasts_.size() > kShown) toasts_.erase(toasts_.begin(), toasts_.end() - static_cast<std::ptrdiff_t>(kShown));
    }
    if (channel.lastFloatId() != seenFloat_) {
        for (platform::FloatingText& gain : channel.floatsAfter(seenFloat_)) {
            seenFloat_ = gain.id;
            ShownFloat shown;
            shown.style = &theme_.resolve(platform::ObjectKind::label, gain.style);
            // Gains of one press (same place, same moment) stand one above the other.
            for (const ShownFloat& other : floats_)
                if (other.gain.postedAt == gain.postedAt && other.gain.from.x == gain.from.x && other.gain.from.y == gain.from.y)
                    shown.stack = std::max(shown.stack, other.stack + 1);
            shown.gain = std::move(gain);
            if (floats_.size() == floats_.capacity()) floats_.erase(floats_.begin());
            floats_.push_back(std::move(shown));
        }
    }
}

void NoticeView::forgetOld(platform::Duration now) {
    std::erase_if(toasts_, [now](const ShownToast& shown) {
        return ageOf(now, shown.toast.postedAt) > kToastIn + kToastStays + kToastOut;
    });
    std::erase_if(floats_, [now](const ShownFloat& shown) { return ageOf(now, shown.gain.postedAt) > kFloatRises; });
}

void NoticeView::draw(ImDrawList& list, RectFiller& filler, const CanvasFit& fit, platform::Duration now) {
    takeNews();
    forgetOld(now);
    const ToastArea& area = theme_.toastArea();
    // Newest lowest, right above Back; older ones move up.
    float bottom = area.bottom;
    for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
        const float opacity = toastOpacity(ageOf(now, it->toast.postedAt));
        // Coming in, a toast rises a little into its place.
        const float rise = (1 - std::min(1.0f, ageOf(now, it->toast.postedAt) / kToastIn)) * 12;
        drawToast(list, filler, fit, *it, bottom + rise, opacity);
        bottom -= area.height + area.gap;
    }
    for (ShownFloat& shown : floats_) drawFloat(list, filler, fit, shown, ageOf(now, shown.gain.postedAt));
}

void NoticeView::drawToast(ImDrawList& list, RectFiller& filler, const CanvasFit& fit, ShownToast& shown, float bottom,
                           float opacity) {
    if (opacity <= 0) return;
    const Style& s = *shown.style;
    const int language = platform::languageTables().currentIndex();
    if (shown.language != language) {
        shown.text = platform::localizedText(shown.toast.key, shown.toast.args);
        shown.language = language;
    }
    const ToastArea& area = theme_.toastArea();
    const float top = bottom - area.height;
    const ImVec2 a = at(fit, area.x, top), b = at(fit, area.x + area.width, bottom);
    fillRoundedRect(filler, list, a, b, withOpacity(s.fill, opacity), s.radius * fit.scale);
    if (s.border >> 24 && s.borderWidth > 0)
        list.AddRect(a, b, withOpacity(s.border, opacity), s.radius * fit.scale, 0, s.borderWidth * fit.scale);
    float textX = area.x + s.padding;
    if (!shown.toast.picture.empty()) {
        const float side = area.height - 2 * s.padding;
        if (!shown.pictureAsked) {
            const int pixels = static_cast<int>(side * pixelScale_ + 0.5f);
            shown.picture = pictures_.get(shown.toast.picture, pixels, pixels);
            shown.pictureAsked = true;
        }
        if (shown.picture) {
            list.AddImage(shown.picture, at(fit, textX, top + s.padding), at(fit, textX + side, top + s.padding + side),
                          ImVec2(0, 0), ImVec2(1, 1), withOpacity(0xFFFFFFFF, opacity));
            textX += side + s.padding;
        }
    }
    const TextBox box{at(fit, textX, top), at(fit, area.x + area.width - s.padding, bottom), s.align, s.valign, s.wrap};
    drawText(list, fonts_.font(s.font), static_cast<float>(s.font.size) * fit.scale, box, shown.text, withOpacity(s.text, opacity));
}

void NoticeView::drawFloat(ImDrawList& list, RectFiller& filler, const CanvasFit& fit, ShownFloat& shown, float age) {
    const platform::Layout& from = shown.gain.from;
    // Posted outside a press there is nowhere to rise from; a button gone from sight takes its gains along.
    if (from.width <= 0 || !shown.gain.origin || !shown.gain.origin->active()) return;
    const Style& s = *shown.style;
    const int language = platform::languageTables().currentIndex();
    if (shown.language != language) {
        shown.text = platform::localizedText(shown.gain.key, shown.gain.args);
        shown.language = language;
    }
    const float t = std::clamp(age / kFloatRises, 0.0f, 1.0f);
    // Quick at first, slowing down, and gone by the end.
    const float risen = kFloatHeight * (1 - (1 - t) * (1 - t));
    const float opacity = t < 0.6f ? 1 : (1 - t) / 0.4f;
    const float y = from.y + from.height / 2 - kFloatLine / 2 + static_cast<float>(shown.stack) * kFloatLine - risen;
    ImFont* font = fonts_.font(s.font);
    const float size = static_cast<float>(s.font.size) * fit.scale;
    // On a pill of its own, so it reads over whatever it rises across.
    const float width = font ? font->CalcTextSizeA(size, FLT_MAX, 0, shown.text.c_str()).x / fit.scale + 16 : 0;
    const float right = from.x + from.width - 8;
    fillRoundedRect(filler, list, at(fit, right - width, y), at(fit, right, y + kFloatLine), withOpacity(theme_.background(), opacity * 0.85f),
                    kFloatLine / 2 * fit.scale);
    const TextBox box{at(fit, right - width, y), at(fit, right, y + kFloatLine), Align::center, Align::center, false};
    drawText(list, font, size, box, shown.text, withOpacity(s.text, opacity));
}

}  // namespace desktop
