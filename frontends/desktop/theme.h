#pragma once
// The look of every scene object, as data (assets/theme.json): colour tokens,
// one style per object kind and named styles that an object selects. A named
// style is laid over its object's kind style, so it names only what differs.
//
// The file: {"tokens": {NAME: "#rrggbb[aa]"}, "fontSizes": {NAME: px},
// "background", "letterbox", "modalDim": colour, "lockPicture": name,
// "lockSize": px, "toasts": {"x", "bottom", "width", "height", "gap": px},
// "kinds": {KIND: STYLE}, "styles": {NAME: STYLE}}. A colour is
// a token, "#rrggbb[aa]" or "none". STYLE keys: fill, border, text, track,
// barFill, knob, pressedFill, marked, lowFill (colours); borderWidth, radius,
// padding, disabledOpacity, shortOpacity, lowBelow (numbers); font (a
// fontSizes name or px); bold, wrap, bar, lock, pulse (true/false); align (left,
// center, right); valign (top, center, bottom); picture (left, top, fill,
// none); short (a style name); pulse (true/false). Unknown keys are refused
// by name.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui_objects.h"

namespace desktop {

// 0xAABBGGRR, the byte order Dear ImGui draws with.
using Colour = std::uint32_t;

enum class Align { start, center, end };
// Where a picture sits in its object: beside the text, above it, filling the
// whole object behind the text, or not at all.
enum class PicturePlace { left, top, fill, none };

struct FontKey {
    int size = 20;
    bool bold = false;
    auto operator<=>(const FontKey&) const = default;
};

struct Style {
    Colour fill = 0;
    Colour border = 0;
    float borderWidth = 0;
    float radius = 0;
    float padding = 8;
    Colour text = 0xFFFFFFFF;
    FontKey font;
    Align align = Align::start;
    Align valign = Align::center;
    bool wrap = true;
    PicturePlace picture = PicturePlace::left;
    // A slider drawn as a read-only bar takes no input.
    bool bar = false;
    Colour track = 0;
    Colour barFill = 0xFFFFFFFF;
    Colour knob = 0xFFFFFFFF;
    // Buttons that cannot be pressed are drawn at this opacity, with the lock
    // picture unless the style says otherwise (a bought item is closed, not locked).
    float disabledOpacity = 0.4f;
    bool lock = true;
    Colour pressedFill = 0;
    // A row whose price its balance cannot pay is drawn at this opacity (no
    // lock: a press still goes through). A caption with a "short" style gives
    // its place to the missing amount, drawn in that style.
    float shortOpacity = 0.55f;
    std::string shortStyle;
    // The outline of an object whose mark is on (the language in force).
    Colour marked = 0;
    // A bar below this fraction of its maximum pulses in lowFill.
    float lowBelow = 0;
    Colour lowFill = 0;
    // The border breathes, for what waits for a tap (a move marker).
    bool pulse = false;
};

// Where toasts stack: from a bottom edge (above Back) upwards, each this size.
struct ToastArea {
    float x = 16, bottom = 872, width = 508, height = 52, gap = 8;
};

class Theme {
public:
    // Reads a theme file; returns the problem (file and key), or nothing.
    std::optional<std::string> loadFile(const std::filesystem::path& file);
    std::optional<std::string> loadJson(const nlohmann::json& theme);

    // The kind's style with the named style over it; an unknown name gives the
    // kind's style (and unknownStyle is set). Stable for the theme's life.
    const Style& resolve(platform::ObjectKind kind, const std::string& styleName, bool* unknownStyle = nullptr) const;

    Colour background() const { return background_; }
    // The bars beside the canvas when the window's shape differs from it.
    Colour letterbox() const { return letterbox_; }
    // The dim layer drawn over the canvas below a modal panel.
    Colour modalDim() const { return modalDim_; }
    const std::string& lockPicture() const { return lockPicture_; }
    float lockSize() const { return lockSize_; }
    const ToastArea& toastArea() const { return toastArea_; }
    // Every font any style can ask for, so the atlas holds them all.
    const std::set<FontKey>& fonts() const { return fonts_; }

private:
    std::optional<std::string> parseStyle(const nlohmann::json& keys, Style& style, const std::string& where) const;
    std::optional<Colour> colour(const nlohmann::json& value) const;

    std::map<std::string, Colour> tokens_;
    std::map<std::string, int> fontSizes_;
    std::map<platform::ObjectKind, Style> kinds_;
    std::map<std::pair<platform::ObjectKind, std::string>, Style> resolved_;
    std::set<FontKey> fonts_;
    Colour background_ = 0xFF30211B;
    Colour modalDim_ = 0xA0000000;
    Colour letterbox_ = 0xFF000000;
    std::string lockPicture_ = "lock";
    float lockSize_ = 24;
    ToastArea toastArea_;
};

// "#rrggbb" or "#rrggbbaa"; nothing when the text is not such a colour.
std::optional<Colour> parseHexColour(const std::string& text);
// The colour at a fraction of its opacity.
Colour withOpacity(Colour colour, float opacity);

}  // namespace desktop
