/*
 * Lists the visible scene as JSON and carries presses, slides and typing back to its objects. The
 * walk goes from the roots down and describes each eligible object under its path. The operations
 * look an object up by such a path, check its kind and whether it accepts input at that moment,
 * and then act on it. An earlier listing therefore grants nothing: a modal opened since then can
 * still cause a refusal.
 */
#include "scene_mirror.h"

#include <cmath>

#include "platform/float_text.h"
#include "platform/input_rule.h"
#include "value_text.h"

namespace web {

namespace {
using platform::ObjectKind;

// JSON has no infinity or NaN, so one such value would make the whole list unreadable.
std::string number(float value) { return std::isfinite(value) ? platform::shortestText(value) : "0"; }

// Inside object, or object itself.
bool within(const platform::SceneObject* object, const platform::SceneObject* ancestor) {
    // The climb starts at the object itself, so a modal counts as inside itself.
    for (; object; object = object->parent())
        if (object == ancestor) return true;
    return false;
}

// Appends at most one entry to out. Plain panels and labels left without words add nothing.
void describe(std::string& out, const platform::SceneObject& object, const desktop::Theme& theme,
              const platform::SceneObject* topModal) {
    const auto& style = theme.resolve(object.kind(), object.style);
    std::string role, text = object.caption, extra;
    const bool takes = platform::acceptsInput(object, topModal);
    switch (object.kind()) {
        case ObjectKind::button:
            role = "button";
            break;
        case ObjectKind::slider: {
            const auto& slider = static_cast<const platform::Slider&>(object);
            role = style.bar ? "bar" : "slider";
            extra = ",\"v\":" + number(slider.value()) + ",\"min\":" + number(slider.minimum()) +
                    ",\"max\":" + number(slider.maximum());
            break;
        }
        case ObjectKind::label: {
            const auto& label = static_cast<const platform::Label&>(object);
            role = "label";
            // A label's own text wins over its caption, which remains the fallback.
            if (!label.text().empty()) text = label.text();
            break;
        }
        case ObjectKind::input: {
            const auto& field = static_cast<const platform::InputField&>(object);
            role = "input";
            // The typed text replaces the caption even when empty; the caption goes out as the
            // hint instead.
            text = field.text();
            const auto& box = object.layout;
            extra = ",\"hint\":" + headless::jsonString(object.caption) +
                    ",\"limit\":" + std::to_string(field.characterLimit()) + ",\"box\":[" + number(box.x) + "," +
                    number(box.y) + "," + number(box.width) + "," + number(box.height) + "]";
            break;
        }
        case ObjectKind::panel:
            if (object.caption.empty()) return;  // a plain area says nothing
            role = "label";
            break;
    }
    // An object with no words of its own is named by the scene's name for it.
    if (text.empty() && role != "input" && role != "label") text = object.name();
    // An empty input is still listed, since it can be typed into.
    if (text.empty() && role != "input") return;
    if (!out.empty()) out += ',';
    out += "{\"p\":" + headless::jsonString(object.path()) + ",\"r\":\"" + role + "\",\"t\":" + headless::jsonString(text) +
           ",\"on\":" + (takes ? "true" : "false") + extra + "}";
}

// Sets problem only when it returns null, so the callers can return problem unchanged and an empty
// string means the action was passed on.
template <class Object>
Object* find(platform::Scene& scene, std::string_view path, ObjectKind kind, std::string& problem) {
    platform::SceneObject* object = scene.find(path);
    // A wrong kind is reported like a missing path. This check is also what makes the static_cast
    // below valid.
    if (!object || object->kind() != kind) {
        problem = "no such object: " + std::string(path);
        return nullptr;
    }
    if (!platform::acceptsInput(scene, *object)) {
        problem = std::string(path) + " takes no input now";
        return nullptr;
    }
    return static_cast<Object*>(object);
}
}  // namespace

std::string mirrorOf(const platform::Scene& scene, const desktop::Theme& theme) {
    const platform::SceneObject* topModal = platform::topmostActiveModal(scene);
    std::string items;
    auto visit = [&](auto& self, const platform::SceneObject& object) -> void {
        // Returning here skips the children too, so nothing under a hidden object is listed.
        if (!object.shown()) return;
        // Objects outside the modal are left out, but their children are still visited because the
        // modal may lie deeper in the tree.
        if (!topModal || within(&object, topModal)) describe(items, object, theme, topModal);
        for (const auto& child : object.children()) self(self, *child);
    };
    for (const auto& root : scene.roots()) visit(visit, *root);
    return "[" + items + "]";
}

std::string pressThroughMirror(platform::Scene& scene, std::string_view path) {
    std::string problem;
    if (auto* button = find<platform::Button>(scene, path, ObjectKind::button, problem)) button->press();
    return problem;
}

std::string slideThroughMirror(platform::Scene& scene, std::string_view path, float value) {
    std::string problem;
    // Tested before the lookup, so NaN gets this answer even for an unknown path, and it never
    // reaches setValue.
    if (std::isnan(value)) return "a slider takes a number";
    if (auto* slider = find<platform::Slider>(scene, path, ObjectKind::slider, problem)) slider->setValue(value);
    return problem;
}

std::string typeThroughMirror(platform::Scene& scene, std::string_view path, std::string_view text) {
    std::string problem;
    if (auto* field = find<platform::InputField>(scene, path, ObjectKind::input, problem)) field->type(text);
    return problem;
}

}  // namespace web
