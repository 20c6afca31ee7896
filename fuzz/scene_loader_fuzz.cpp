// Any bytes as a scene file: the loader either builds a scene or reports errors,
// and a scene it builds can be walked, pressed and asked about input without
// crashing. Includes resolve against a folder that does not exist.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/component_type.h"
#include "platform/input_rule.h"
#include "platform/scene_loader.h"

namespace {

// One field and one operation of every kind the loader binds.
class Sample final : public platform::Component {
public:
    std::int32_t whole = 0;
    std::int64_t wide = 0;
    float fraction = 0;
    double precise = 0;
    bool flag = false;
    platform::Text note;
    platform::Panel* panel = nullptr;
    platform::Button* button = nullptr;
    platform::Slider* slider = nullptr;
    platform::Label* label = nullptr;
    platform::InputField* input = nullptr;
    Sample* other = nullptr;

    static void describe(platform::Describer<Sample>& d) {
        d.field("whole", &Sample::whole);
        d.field("wide", &Sample::wide);
        d.field("fraction", &Sample::fraction);
        d.field("precise", &Sample::precise);
        d.field("flag", &Sample::flag);
        d.field("note", &Sample::note);
        d.field("panel", &Sample::panel);
        d.field("button", &Sample::button);
        d.field("slider", &Sample::slider);
        d.field("label", &Sample::label);
        d.field("input", &Sample::input);
        d.field("other", &Sample::other);
        d.operation("ping", &Sample::ping);
        d.operation("say", &Sample::say);
        d.operation("add", &Sample::add);
    }

    void ping() { ++whole; }
    void say(const std::string& text) { note = text; }
    void add(std::int32_t value) { wide += value; }
};

const platform::ComponentRegistry& registry() {
    static const platform::ComponentRegistry instance = [] {
        platform::ComponentRegistry r;
        r.add<Sample>("Sample");
        return r;
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto result = platform::loadSceneText(text, "fuzz.json", "/nonexistent-pfand-fuzz", registry());
    if (!result.scene) {
        if (result.errors.empty()) __builtin_trap();  // a rejected scene always says why
        return 0;
    }
    const platform::Scene& scene = *result.scene;
    scene.forEachObject([&scene](platform::SceneObject& object) {
        if (scene.find(object.path()) != &object) __builtin_trap();  // paths are unique
        if (platform::acceptsInput(scene, object) && object.kind() == platform::ObjectKind::button)
            static_cast<platform::Button&>(object).press();
    });
    return 0;
}
