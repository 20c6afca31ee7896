/*
 * Draws a scene's object tree through ImGui and turns pointer and typing into calls on its
 * buttons, sliders and input fields. bind() flattens the tree into items_ in drawing order,
 * bindResources() gives those items fonts and textures for one pixel scale, and frame() walks the
 * list, skipping hidden subtrees. Drawing an item also decides whether it may take input, so
 * reachable_ is filled on the way and the pointer is handled only after the walk. Boxes stay in
 * canvas units and pass through CanvasFit when drawn. held_ and reachable_ point into items_, so
 * both are emptied whenever that list is rebuilt.
 */
#include "scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "input_rule.h"
#include "platform/debug_log.h"
#include "platform/input_rule.h"
#include "platform/sound_effects.h"
#include "shapes.h"
#include "text_draw.h"

namespace desktop {

using platform::ObjectKind;

namespace {
int pixels(float canvasUnits, float pixelScale) { return static_cast<int>(std::lround(canvasUnits * pixelScale)); }

ImVec2 topLeft(const CanvasFit& fit, float x, float y) { return {fit.toWindowX(x), fit.toWindowY(y)}; }

// The knob of a draggable slider: nearly the box's height, never past half its width.
float knobRadius(float width, float height) { return std::min(height * 0.45f, width / 2); }

// Room for the limit's characters at four bytes each; a generous line without a limit.
std::size_t bufferBytes(int limit) { return limit > 0 ? static_cast<std::size_t>(limit) * 4 + 1 : 1024; }

// ImGui calls this after each edit. The buffer bounds bytes, while the limit counts characters, so
// the text is measured again here. With a limit of 5, "héllos" has 6 characters in 7 bytes; the
// first 5 take 6 bytes, so one byte is deleted from position 6. The cut is made at the end, even
// when the extra character was typed in the middle.
int keepWithinLimit(ImGuiInputTextCallbackData* data) {
    const auto* field = static_cast<const platform::InputField*>(data->UserData);
    const int limit = field->characterLimit();
    if (limit <= 0) return 0;
    const std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    if (platform::utf8Length(text) <= static_cast<std::size_t>(limit)) return 0;
    const auto keep = static_cast<int>(platform::utf8Prefix(text, static_cast<std::size_t>(limit)).size());
    data->DeleteChars(keep, data->BufTextLen - keep);
    return 0;
}
}  // namespace

// Safe to call with null, which leaves the view empty. The scene's objects are pointed at, not
// copied, so they must outlive the binding.
void SceneView::bind(platform::Scene* scene) {
    items_.clear();
    modals_.clear();
    inputs_.clear();
    reachable_.clear();
    held_ = nullptr;
    topModal_ = nullptr;
    if (!scene) return;
    // Tree order is drawing order; each item knows where its subtree ends so a
    // hidden panel skips everything below it in one step.
    std::set<std::string> unknownStyles;
    auto visit = [&](auto& self, platform::SceneObject& object) -> void {
        Item item;
        item.object = &object;
        bool unknown = false;
        item.style = &theme_.resolve(object.kind(), styleName(object), &unknown);
        // The set lives for one bind, so a style missing from the theme is warned about once per
        // scene, not once per object.
        if (unknown && unknownStyles.insert(styleName(object)).second)
            platform::log::warning("theme has no style " + styleName(object) + " (first used by " + object.path() + ")");
        item.modal = isModal(object);
        if (object.kind() == ObjectKind::input) {
            item.input = static_cast<int>(inputs_.size());
            const auto& field = static_cast<const platform::InputField&>(object);
            // The buffer's size is fixed here from the character limit: a limit of 20 gives 81
            // bytes, no limit gives 1024. The item keeps the index of its state in inputs_.
            inputs_.push_back({std::vector<char>(bufferBytes(field.characterLimit()), '\0'), false});
        }
        placeParts(item);
        // An index and not a reference, since adding the children may move items_ in memory.
        const std::size_t index = items_.size();
        if (item.modal) modals_.push_back(index);
        items_.push_back(item);
        for (const auto& child : object.children()) self(self, *child);
        // One past the last descendant. A panel at index 2 with three childless children gets 6; a
        // childless item gets its own index plus one.
        items_[index].subtreeEnd = items_.size();
    };
    for (const auto& root : scene->roots()) visit(visit, *root);
    reachable_.reserve(items_.size());
    // Each item fills at most three bands (a rounded box, or a slider's track
    // and fill), besides the modal dim and the letterbox bars.
    filler_.reserve(items_.size() * 6 + 8);
    // Until fonts are built there is no scale to size pictures by, and bindResources() has to be
    // called once there is one.
    if (fonts_.builtScale() > 0) bindResources(fonts_.builtScale());
}

// Splits an item's box into a picture and a text area, in canvas units. textAlone keeps the text
// area as it is without a picture, for bindResources() to fall back on. Sizes are held at zero or
// above, so padding larger than the box gives an empty area and not a negative one.
void SceneView::placeParts(Item& item) const {
    const platform::Layout& l = item.object->layout;
    const Style& s = *item.style;
    item.box = {l.x, l.y, l.width, l.height};
    item.text = {l.x + s.padding, l.y, std::max(0.0f, l.width - 2 * s.padding), l.height};
    item.picture = {};
    item.textAlone = item.text;
    if (item.object->picture.empty() || item.object->kind() == ObjectKind::slider) return;
    switch (s.picture) {
        case PicturePlace::none: break;
        case PicturePlace::fill: item.picture = item.box; break;
        case PicturePlace::left: {
            // In a 200 x 60 box with padding 10 the side is min(40, 100) = 40. The picture sits 10
            // from the left and top, the text starts at 60 and is 130 wide.
            const float side = std::max(0.0f, std::min(l.height - 2 * s.padding, l.width / 2));
            item.picture = {l.x + s.padding, l.y + (l.height - side) / 2, side, side};
            const float textX = item.picture.x + side + s.padding;
            item.text = {textX, l.y, std::max(0.0f, l.x + l.width - s.padding - textX), l.height};
            break;
        }
        case PicturePlace::top: {
            // In a 100 x 100 box with padding 10 the side is min(80, 50) = 50. The picture starts
            // 25 from the left and 10 from the top, and the text gets the 40 units below it.
            const float side = std::max(0.0f, std::min(l.width - 2 * s.padding, l.height * 0.6f - s.padding));
            item.picture = {l.x + (l.width - side) / 2, l.y + s.padding, side, side};
            const float textY = item.picture.y + side;
            item.text = {l.x + s.padding, textY, std::max(0.0f, l.width - 2 * s.padding), std::max(0.0f, l.y + l.height - textY)};
            break;
        }
    }
}

// Needed again after a change of scale and whenever PictureCache::takeDecoded() reports arrivals,
// since get() returns null for a picture still being decoded.
void SceneView::bindResources(float pixelScale) {
    const float lockSide = theme_.lockSize();
    for (Item& item : items_) {
        // Placed afresh each time, because an earlier pass without the texture may have
        // overwritten the text area.
        placeParts(item);
        item.font = fonts_.font(item.style->font);
        item.texture = item.picture.w > 0 ? pictures_.get(item.object->picture, pixels(item.picture.w, pixelScale),
                                                          pixels(item.picture.h, pixelScale))
                                          : nullptr;
        // With no texture to show, the text takes the picture's room too.
        if (!item.texture) item.text = item.textAlone;
        item.lock = item.object->kind() == ObjectKind::button
                        ? pictures_.get(theme_.lockPicture(), pixels(lockSide, pixelScale), pixels(lockSide, pixelScale))
                        : nullptr;
    }
}

// Runs one frame: letterbox, items, then pointer. Unless input is PointerInput::player, no item is
// reachable and a held one is let go, so a later release cannot press it.
void SceneView::frame(const CanvasFit& fit, PointerInput input, SDL_Renderer* renderer, float framebufferScale) {
    filler_.begin(renderer, framebufferScale);
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##scene", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    drawLetterbox(list, fit, io.DisplaySize);
    // The bars lie beside the canvas; what the canvas shows starts from here.
    filler_.forgetPainted();
    // Start of this frame's painted bounds, which notePainted() widens after each item and
    // drawPanel() consults.
    paintedMin_ = filler_.paintedMin();
    paintedMax_ = filler_.paintedMax();

    reachable_.clear();
    drawn_ = 0;
    // The topmost active modal decides what takes input; modals are few, so
    // asking each from the last is cheaper than walking the tree.
    topModal_ = nullptr;
    // modals_ is in drawing order, so the first active one from the back is the one on top.
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
        if (items_[*it].object->active()) {
            topModal_ = items_[*it].object;
            break;
        }
    for (std::size_t i = 0; i < items_.size();) {
        Item& item = items_[i];
        if (!item.object->shown()) {
            i = item.subtreeEnd;
            continue;
        }
        // Marks where this item's vertices begin, so that notePainted() looks at no earlier ones.
        const int firstVertex = list.VtxBuffer.Size;
        // The dim goes down before the modal itself, so it darkens what was drawn earlier and
        // leaves the modal clear.
        if (item.modal)
            filler_.fill(list, topLeft(fit, 0, 0), topLeft(fit, kCanvasWidth, kCanvasHeight), theme_.modalDim());
        const bool reachable = input == PointerInput::player && platform::acceptsInput(*item.object, topModal_);
        drawItem(list, fit, item, reachable);
        notePainted(list, firstVertex);
        ++drawn_;
        ++i;
    }
    // Has to follow the walk, which fills reachable_ with what is on screen in this frame.
    if (input == PointerInput::player) handlePointer(fit);
    else held_ = nullptr;
    ImGui::End();
    ImGui::PopStyleVar(2);
}

// The window is cleared with the canvas background; only bars beside the
// canvas are drawn, so that no frame fills the whole canvas twice.
void SceneView::drawLetterbox(ImDrawList& list, const CanvasFit& fit, ImVec2 window) {
    const Colour bars = theme_.letterbox();
    // An offset under one pixel gets no bars.
    if (fit.offsetX >= 1) {
        filler_.fill(list, ImVec2(0, 0), ImVec2(fit.offsetX, window.y), bars);
        filler_.fill(list, ImVec2(fit.toWindowX(kCanvasWidth), 0), window, bars);
    }
    if (fit.offsetY >= 1) {
        filler_.fill(list, ImVec2(0, 0), ImVec2(window.x, fit.offsetY), bars);
        filler_.fill(list, ImVec2(0, fit.toWindowY(kCanvasHeight)), window, bars);
    }
}

// Draws one item by its kind and adds it to reachable_ when the pointer may take it. Bars only
// show a value and are left out; input fields are too, as ImGui's own field handles their clicks.
void SceneView::drawItem(ImDrawList& list, const CanvasFit& fit, Item& item, bool reachable) {
    const Style& s = *item.style;
    switch (item.object->kind()) {
        case ObjectKind::panel:
            drawPanel(list, fit, item, 1, s.fill);
            drawPicture(list, fit, item, 1);
            drawCaption(list, fit, item, item.object->caption, 1);
            break;
        case ObjectKind::button: {
            const auto& button = static_cast<const platform::Button&>(*item.object);
            const float opacity = button.pressable() ? 1 : s.disabledOpacity;
            // held_ was set by the previous frame's handlePointer(), so the pressed look follows
            // one frame after the click. A pressedFill of 0 means the style has none, and the
            // normal fill stays.
            const bool pressed = held_ == &item && s.pressedFill != 0;
            drawPanel(list, fit, item, opacity, pressed ? s.pressedFill : s.fill);
            drawPicture(list, fit, item, opacity);
            drawCaption(list, fit, item, item.object->caption, opacity);
            // The lock is drawn at full opacity in the top right corner, over a button that may
            // itself be dimmed.
            if (!button.pressable() && item.lock && s.lock) {
                const float side = theme_.lockSize();
                const float x = item.box.x + item.box.w - side - s.padding / 2, y = item.box.y + s.padding / 2;
                list.AddImage(item.lock, topLeft(fit, x, y), topLeft(fit, x + side, y + side));
            }
            if (reachable) reachable_.push_back(&item);
            break;
        }
        case ObjectKind::slider:
            drawSlider(list, fit, item);
            if (reachable && !s.bar) reachable_.push_back(&item);
            break;
        case ObjectKind::label: {
            const auto& label = static_cast<const platform::Label&>(*item.object);
            drawPanel(list, fit, item, 1, s.fill);
            drawPicture(list, fit, item, 1);
            drawCaption(list, fit, item, label.text().empty() ? item.object->caption : label.text(), 1);
            break;
        }
        case ObjectKind::input: drawInput(list, fit, item, reachable); break;
    }
}

// Joins the filler's bounds and the item's new vertices into a single rectangle for the frame. Two
// items in opposite corners make everything between them count as painted, which at worst costs a
// fill that was not needed.
void SceneView::notePainted(const ImDrawList& list, int firstVertex) {
    ImVec2 lo = filler_.paintedMin(), hi = filler_.paintedMax();
    for (int v = firstVertex; v < list.VtxBuffer.Size; ++v) {
        const ImVec2 p = list.VtxBuffer[v].pos;
        lo = ImVec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = ImVec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    paintedMin_ = ImVec2(std::min(paintedMin_.x, lo.x), std::min(paintedMin_.y, lo.y));
    paintedMax_ = ImVec2(std::max(paintedMax_.x, hi.x), std::max(paintedMax_.y, hi.y));
}

// Boxes that only share an edge do not overlap: with painting up to x = 100, a box starting at 100
// is outside.
bool SceneView::paintedWithin(ImVec2 a, ImVec2 b) const {
    return paintedMin_.x < b.x && paintedMin_.y < b.y && a.x < paintedMax_.x && a.y < paintedMax_.y;
}

void SceneView::drawPanel(ImDrawList& list, const CanvasFit& fit, const Item& item, float opacity, Colour fill) {
    const Style& s = *item.style;
    const ImVec2 a = topLeft(fit, item.box.x, item.box.y), b = topLeft(fit, item.box.x + item.box.w, item.box.y + item.box.h);
    const float radius = s.radius * fit.scale;
    // The top byte is the alpha. A fill of 0x00FFFFFF is skipped as invisible, and a translucent
    // one never equals the opaque clear colour below, so it is always drawn.
    const Colour colour = withOpacity(fill, opacity);
    // A screen in the window's own clear colour over nothing drawn yet would
    // only fill the canvas again: on the software rasteriser that is a whole
    // frame's pixels for no change.
    const bool onlyClearColour = colour == (theme_.background() | 0xFF000000u) && !paintedWithin(a, b);
    if (colour >> 24 && !onlyClearColour) fillRoundedRect(filler_, list, a, b, colour, radius);
    if (s.border >> 24 && s.borderWidth > 0)
        list.AddRect(a, b, withOpacity(s.border, opacity), radius, 0, s.borderWidth * fit.scale);
}

void SceneView::drawPicture(ImDrawList& list, const CanvasFit& fit, const Item& item, float opacity) {
    if (!item.texture) return;
    const Rect& p = item.picture;
    // A white tint keeps the picture's own colours; only its alpha carries the opacity.
    list.AddImage(item.texture, topLeft(fit, p.x, p.y), topLeft(fit, p.x + p.w, p.y + p.h), ImVec2(0, 0), ImVec2(1, 1),
                  withOpacity(0xFFFFFFFF, opacity));
}

void SceneView::drawCaption(ImDrawList& list, const CanvasFit& fit, const Item& item, const std::string& text,
                            float opacity) {
    if (text.empty()) return;
    const Style& s = *item.style;
    const Rect& t = item.text;
    const TextBox box{topLeft(fit, t.x, t.y), topLeft(fit, t.x + t.w, t.y + t.h), s.align, s.valign, s.wrap};
    drawText(list, item.font, static_cast<float>(s.font.size) * fit.scale, box, text, withOpacity(s.text, opacity));
}

// The knob's centre travels between one radius from either end. For a 200 x 40 box the radius is
// min(18, 100) = 18, so value 50 in a range of 0 to 200 gives fraction 0.25 and a centre at 18 +
// 164 * 0.25 = 59. handlePointer() inverts this sum, so the two must change together.
void SceneView::drawSlider(ImDrawList& list, const CanvasFit& fit, const Item& item) {
    const Style& s = *item.style;
    const auto& slider = static_cast<const platform::Slider&>(*item.object);
    const float range = slider.maximum() - slider.minimum();
    float fraction = range > 0 ? (slider.value() - slider.minimum()) / range : 0;
    if (!(fraction >= 0)) fraction = 0;  // also NaN
    fraction = std::min(fraction, 1.0f);
    const Rect& r = item.box;
    // A bar fills its whole box; a draggable slider has a slimmer track and a
    // knob that stays inside the box at both ends.
    const float trackH = s.bar ? r.h : r.h * 0.4f;
    const float y = r.y + (r.h - trackH) / 2;
    const float radius = std::min(s.radius, trackH / 2) * fit.scale;
    const float knob = s.bar ? 0 : knobRadius(r.w, r.h);
    const float filledTo = r.x + knob + (r.w - 2 * knob) * fraction;
    fillRoundedRect(filler_, list, topLeft(fit, r.x, y), topLeft(fit, r.x + r.w, y + trackH), s.track, radius);
    // An empty bar shows only its track, while a draggable slider at its minimum is still filled
    // up to the knob's centre.
    if (fraction > 0 || knob > 0)
        fillRoundedRect(filler_, list, topLeft(fit, r.x, y), topLeft(fit, filledTo, y + trackH), s.barFill, radius);
    if (s.border >> 24 && s.borderWidth > 0)
        list.AddRect(topLeft(fit, r.x, y), topLeft(fit, r.x + r.w, y + trackH), s.border, radius, 0, s.borderWidth * fit.scale);
    if (!s.bar) list.AddCircleFilled(topLeft(fit, filledTo, r.y + r.h / 2), knob * fit.scale, s.knob);
}

// Shows a live ImGui field while the item is reachable and has a font, and plain text otherwise.
// Clearing editing in the second case lets the buffer take the game's text again when the field
// comes back.
void SceneView::drawInput(ImDrawList& list, const CanvasFit& fit, Item& item, bool reachable) {
    const Style& s = *item.style;
    auto& field = static_cast<platform::InputField&>(*item.object);
    InputState& state = inputs_[static_cast<std::size_t>(item.input)];
    drawPanel(list, fit, item, 1, s.fill);
    if (!reachable || !item.font) {
        state.editing = false;
        // An empty field shows its hint dimmed, as it does while it takes input.
        if (field.text().empty()) drawCaption(list, fit, item, item.object->caption, 0.5f);
        else drawCaption(list, fit, item, field.text(), 1);
        return;
    }
    // The game may change the text; the field shows it whenever the player is not typing.
    if (!state.editing && std::strncmp(state.buffer.data(), field.text().c_str(), state.buffer.size()) != 0) {
        // The last byte is kept for the terminator: a limit of 5 gives 21 bytes, of which 20 can
        // hold text.
        const std::size_t bytes = std::min(field.text().size(), state.buffer.size() - 1);
        std::memcpy(state.buffer.data(), field.text().data(), bytes);
        state.buffer[bytes] = '\0';
    }
    const float size = static_cast<float>(s.font.size) * fit.scale;
    const Rect& t = item.text;
    // Every field uses the label "##field", so the input's index is what keeps their ImGui
    // identities apart.
    ImGui::PushID(item.input);
    ImGui::PushFont(item.font);
    // drawPanel() has already drawn the box, so ImGui's own frame is made transparent in all three
    // states.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, s.text);
    // Centres the line vertically: a 60 pixel area with 24 pixel text gets 18 above and below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, std::max(0.0f, (t.h * fit.scale - size) / 2)));
    ImGui::SetCursorScreenPos(topLeft(fit, t.x, t.y));
    ImGui::SetNextItemWidth(t.w * fit.scale);
    // True only on an edit, and by then keepWithinLimit() has trimmed the buffer, so the field
    // receives text within its limit.
    if (ImGui::InputText("##field", state.buffer.data(), state.buffer.size(), ImGuiInputTextFlags_CallbackEdit,
                         keepWithinLimit, &field))
        field.type(state.buffer.data());
    // Asks about the last ImGui item, so it must come directly after InputText. The next frame
    // uses the answer to leave the buffer alone while the player types.
    state.editing = ImGui::IsItemActive();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
    ImGui::PopID();
    if (field.text().empty() && !state.editing) drawCaption(list, fit, item, item.object->caption, 0.5f);
}

// Searches backwards because later items are drawn over earlier ones. Null when the point meets no
// reachable item.
const SceneView::Item* SceneView::topmostAt(float x, float y) const {
    for (auto it = reachable_.rbegin(); it != reachable_.rend(); ++it)
        if ((*it)->box.contains(x, y)) return *it;
    return nullptr;
}

void SceneView::handlePointer(const CanvasFit& fit) {
    const ImGuiIO& io = ImGui::GetIO();
    const float x = fit.toCanvasX(io.MousePos.x), y = fit.toCanvasY(io.MousePos.y);
    // A click on nothing also sets held_ to null.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) held_ = topmostAt(x, y);
    // Held items were reachable when taken; the rule is asked again, since a
    // press elsewhere in the same frame may have hidden or locked them.
    if (!held_) return;
    platform::SceneObject& object = *held_->object;
    if (!platform::acceptsInput(object, topModal_)) {
        held_ = nullptr;
        return;
    }
    // A held slider follows the pointer every frame, even outside its box, where the fraction is
    // clamped to its ends. The divisor is at least 1 because a box 20 wide and 40 high has a
    // radius of 10, which leaves the knob no way to travel.
    if (object.kind() == ObjectKind::slider) {
        auto& slider = static_cast<platform::Slider&>(object);
        const float knob = knobRadius(held_->box.w, held_->box.h);
        const float fraction =
            std::clamp((x - held_->box.x - knob) / std::max(1.0f, held_->box.w - 2 * knob), 0.0f, 1.0f);
        slider.setValue(slider.minimum() + fraction * (slider.maximum() - slider.minimum()));
        // Checked after the value is set, so the position at release still counts.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) held_ = nullptr;
        return;
    }
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        // A press counts when the pointer is let go over the button it went down on.
        const Item* item = held_;
        // Cleared whichever way the test below goes, so letting go elsewhere ends the hold without
        // a press.
        held_ = nullptr;
        if (item->box.contains(x, y)) {
            // Every press answers; what it does may add its own effect.
            platform::playSound(platform::Sound::tap);
            // The cast holds because only buttons and sliders enter reachable_, and sliders have
            // returned above.
            static_cast<platform::Button&>(object).press();
        }
    }
}

}  // namespace desktop
