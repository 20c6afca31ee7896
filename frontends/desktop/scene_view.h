#pragma once
// The generic renderer of a scene: draws whatever the scene holds, at each
// object's layout, in tree order, with the look the theme gives its kind and
// style, and routes the player's pointer and keys to the objects that accept
// input. Knows no screen of the game.
//
// Everything is bound once when a scene is bound (objects, styles, places) and
// when the pixel scale changes (fonts, pictures); a frame only walks the bound
// items and allocates nothing once the scene has been drawn.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "canvas_fit.h"
#include "font_set.h"
#include "notice_view.h"
#include "picture_cache.h"
#include "platform/clock.h"
#include "platform/scene.h"
#include "shapes.h"
#include "theme.h"

struct SDL_Texture;
struct SDL_Renderer;

namespace desktop {

enum class PointerInput { player, ignored };

class SceneView {
public:
    SceneView(const Theme& theme, FontSet& fonts, PictureCache& pictures)
        : theme_(theme), fonts_(fonts), pictures_(pictures), notices_(theme, fonts, pictures) {}

    // Binds every object of scene (null: nothing to draw).
    void bind(platform::Scene* scene);
    // Binds fonts and pictures rasterised for pixelScale (window pixels per canvas unit).
    void bindResources(float pixelScale);

    // Draws the scene and the notices over it and handles the pointer; between
    // ImGui::NewFrame and ImGui::Render. Plain areas are filled by renderer when
    // there is one. now is the game's clock (presses, toasts and pulses follow it).
    void frame(const CanvasFit& fit, PointerInput input, SDL_Renderer* renderer = nullptr, float framebufferScale = 1,
               platform::Duration now = platform::Duration{0});

    // Text fields typed into elsewhere (the browser's own text fields, which
    // bring up a phone's keyboard): the canvas only shows their text.
    void setTypedElsewhere(bool elsewhere) { typedElsewhere_ = elsewhere; }

    std::size_t itemCount() const { return items_.size(); }
    std::size_t drawnLastFrame() const { return drawn_; }
    // Rows drawn dimmed in the last frame because their balance is short (tests).
    std::size_t shortRowsLastFrame() const { return shortRows_; }
    // What the row of object lacked when last drawn (0: it was affordable), or
    // nothing when the object is no priced row.
    std::optional<std::int64_t> missingDrawn(const platform::SceneObject& row) const;
    const NoticeView& notices() const { return notices_; }

private:
    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;
        bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    };
    struct Item {
        platform::SceneObject* object = nullptr;
        const Style* style = nullptr;
        std::size_t subtreeEnd = 0;  // index after the last item below this one
        bool modal = false;
        Rect box, picture, text;     // in canvas units
        Rect textAlone;              // the text's place when the picture is missing
        ImFont* font = nullptr;
        SDL_Texture* texture = nullptr;
        SDL_Texture* lock = nullptr;
        int input = -1;              // index into inputs_ for input fields
        // Prices: a row (a button, or a priced object outside any) follows the
        // priced objects below it, priced_[pricedBegin, pricedEnd); an item
        // with a short style inside a short row shows the row's missing amount.
        std::size_t row = kNoRow;
        std::size_t pricedBegin = 0, pricedEnd = 0;
        const Style* shortStyle = nullptr;
        ImFont* shortFont = nullptr;
        std::int64_t missing = 0;
        // The missing amount as written, remade only when it or the language changes.
        std::int64_t missingWritten = -1;
        int missingLanguage = -2;
        std::string missingText;
        // A press seen from its count, so scripted presses show too.
        std::uint32_t seenPresses = 0;
        platform::Duration pressedUntil{0};
    };
    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    struct InputState {
        std::vector<char> buffer;
        bool editing = false;
    };

    void placeParts(Item& item) const;
    void drawLetterbox(ImDrawList& list, const CanvasFit& fit, ImVec2 window);
    void drawItem(ImDrawList& list, const CanvasFit& fit, Item& item, bool reachable, float dim);
    void drawPanel(ImDrawList& list, const CanvasFit& fit, const Item& item, float opacity, Colour fill);
    void drawPicture(ImDrawList& list, const CanvasFit& fit, const Item& item, float opacity);
    void drawCaption(ImDrawList& list, const CanvasFit& fit, const Item& item, const std::string& text, float opacity);
    // The caption, or in a short row the amount missing in the short style.
    void drawShownText(ImDrawList& list, const CanvasFit& fit, Item& item, const std::string& text, float opacity);
    void drawSlider(ImDrawList& list, const CanvasFit& fit, const Item& item);
    void drawMark(ImDrawList& list, const CanvasFit& fit, const Item& item);
    // 0 to 1 and back, one and a half times a second of the game's clock.
    float pulseNow() const;
    // The amount the row's balance lacks for its shown priced objects, 0 when none.
    std::int64_t rowMissing(const Item& row) const;
    const std::string& missingText(Item& row);
    void drawInput(ImDrawList& list, const CanvasFit& fit, Item& item, bool reachable);
    void handlePointer(const CanvasFit& fit);
    void notePainted(const ImDrawList& list, int firstVertex);
    bool paintedWithin(ImVec2 a, ImVec2 b) const;
    const Item* topmostAt(float x, float y) const;

    const Theme& theme_;
    FontSet& fonts_;
    PictureCache& pictures_;
    NoticeView notices_;
    std::vector<Item> items_;
    std::vector<std::size_t> priced_;  // items with a price, grouped by row
    std::vector<InputState> inputs_;
    std::vector<std::size_t> modals_;  // items of modal objects, in tree order
    const platform::SceneObject* topModal_ = nullptr;
    // Items drawn this frame that take the pointer, in drawing order.
    std::vector<const Item*> reachable_;
    RectFiller filler_;
    const Item* held_ = nullptr;
    std::size_t drawn_ = 0;
    bool typedElsewhere_ = false;
    std::size_t shortRows_ = 0;
    platform::Duration now_{0};
    // The box around everything the scene has drawn so far this frame, in
    // window coordinates; outside it the window still shows its clear colour.
    ImVec2 paintedMin_, paintedMax_;
};

}  // namespace desktop
