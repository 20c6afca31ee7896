#pragma once
// The portrait 540 x 960 canvas scaled to fit the window whole, centred, with
// bars on the sides that do not fit (letterbox).
namespace desktop {

inline constexpr float kCanvasWidth = 540;
inline constexpr float kCanvasHeight = 960;

struct CanvasFit {
    float scale = 1;
    float offsetX = 0, offsetY = 0;

    static CanvasFit into(float windowWidth, float windowHeight) {
        CanvasFit fit;
        if (!(windowWidth > 0) || !(windowHeight > 0)) return fit;
        const float sx = windowWidth / kCanvasWidth, sy = windowHeight / kCanvasHeight;
        fit.scale = sx < sy ? sx : sy;
        fit.offsetX = (windowWidth - kCanvasWidth * fit.scale) / 2;
        fit.offsetY = (windowHeight - kCanvasHeight * fit.scale) / 2;
        return fit;
    }
    float toWindowX(float x) const { return offsetX + x * scale; }
    float toWindowY(float y) const { return offsetY + y * scale; }
    float toCanvasX(float x) const { return (x - offsetX) / scale; }
    float toCanvasY(float y) const { return (y - offsetY) / scale; }
};

}  // namespace desktop
