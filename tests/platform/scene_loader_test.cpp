#include "platform/scene_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "probe_components.h"

namespace {

platform::SceneLoadResult load(const std::string& text, const std::filesystem::path& dir = std::filesystem::temp_directory_path()) {
    return platform::loadSceneText(text, "scene.json", dir, probe::registry());
}

std::string allErrors(const platform::SceneLoadResult& result) {
    std::string out;
    for (const auto& error : result.errors) out += error.text() + "\n";
    return out;
}

TEST(SceneLoader, BindsFieldsReferencesAndButtons) {
    auto result = load(R"({"objects": [{"name": "Root", "children": [
        {"name": "Knopf", "kind": "button", "pressable": false,
         "onPress": [{"call": "Probe.ping"}, {"call": "Probe.say", "arg": "hallo welt"}, {"call": "Probe.add", "arg": 7},
                     {"hide": "Root/Tafel"}]},
        {"name": "Tafel", "kind": "label", "text": "x"},
        {"name": "Halter", "components": [{"type": "Probe", "fields": {
            "amount": -5, "big": 9007199254740993, "fraction": 0.5, "precise": 0.1, "flag": true, "note": "Ä",
            "panel": "Root/Tafel", "button": "Root/Knopf", "label": "Root/Tafel", "other": "Root/Halter"}}]}
    ]}]})");
    ASSERT_TRUE(result.scene) << allErrors(result);
    auto& scene = *result.scene;
    auto* p = dynamic_cast<probe::Probe*>(scene.components().at(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->amount, -5);
    EXPECT_EQ(p->big, 9007199254740993);
    EXPECT_EQ(p->fraction, 0.5f);
    EXPECT_EQ(p->note, "Ä");
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->panel, scene.find("Root/Tafel"));
    EXPECT_EQ(p->button, scene.find("Root/Knopf"));
    EXPECT_EQ(p->other, p);

    auto& button = static_cast<platform::Button&>(*scene.find("Root/Knopf"));
    EXPECT_FALSE(button.pressable());
    button.press();
    EXPECT_EQ(p->calls, (std::vector<std::string>{"ping", "say hallo welt"}));
    EXPECT_EQ(p->amount, 2);
    EXPECT_FALSE(scene.find("Root/Tafel")->shown());
}

TEST(SceneLoader, ReadsStyleAndModalOnAnyObject) {
    auto result = load(R"({"objects": [{"name": "Root", "style": "paper", "children": [
        {"name": "Dialog", "modal": true, "children": [{"name": "Ok", "kind": "button", "style": "primary", "modal": false}]},
        {"name": "Plain", "kind": "label"}
    ]}]})");
    ASSERT_TRUE(result.scene) << allErrors(result);
    const auto& scene = *result.scene;
    EXPECT_EQ(scene.find("Root")->style, "paper");
    EXPECT_TRUE(scene.find("Root/Dialog")->modal);
    EXPECT_EQ(scene.find("Root/Dialog/Ok")->style, "primary");
    EXPECT_FALSE(scene.find("Root/Dialog/Ok")->modal);
    EXPECT_EQ(scene.find("Root/Plain")->style, "");
    EXPECT_FALSE(scene.find("Root/Plain")->modal);
}

TEST(SceneLoader, RejectsBadDataWithFileObjectAndProblem) {
    struct Case {
        const char* what;
        std::string scene;
        std::string expected;  // part of the message
    };
    const std::string probeAt = R"({"name": "H", "components": [{"type": "Probe", "fields": )";
    const std::vector<Case> cases = {
        {"not JSON", "{", "scene.json: not valid JSON"},
        {"no objects", R"({"things": []})", "\"objects\" array"},
        {"unnamed object", R"({"objects": [{"kind": "panel"}]})", "scene.json: ?: an object needs a non-empty \"name\""},
        {"duplicate path", R"({"objects": [{"name": "A"}, {"name": "A"}]})", "scene.json: A: two objects with this path"},
        {"unknown kind", R"({"objects": [{"name": "A", "kind": "knob"}]})", "A: unknown kind \"knob\""},
        {"unknown key", R"({"objects": [{"name": "A", "colour": 3}]})", "A: unknown key \"colour\" for a panel"},
        {"key of another kind", R"({"objects": [{"name": "A", "kind": "label", "pressable": true}]})", "unknown key \"pressable\" for a label"},
        {"bad layout", R"({"objects": [{"name": "A", "layout": [1, 2]}]})", "\"layout\" must be [x, y, width, height]"},
        {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "A: unknown component type \"Nope\""},
        {"unknown field", "{\"objects\": [" + probeAt + R"({"nope": 1}}]}]})", "H: Probe has no field \"nope\""},
        {"wrong plain type", "{\"objects\": [" + probeAt + R"({"amount": "5"}}]}]})", "Probe.amount: expects a 32-bit whole number"},
        {"int32 out of range", "{\"objects\": [" + probeAt + R"({"amount": 2147483648}}]}]})", "expects a 32-bit whole number"},
        {"missing object", "{\"objects\": [" + probeAt + R"({"panel": "H/Nope"}}]}]})", "Probe.panel: no object at \"H/Nope\""},
        {"wrong object kind", "{\"objects\": [" + probeAt + R"({"button": "H"}}]}]})", "Probe.button: \"H\" is a panel, not a button"},
        {"no component there", "{\"objects\": [" + probeAt + R"({"other": "B"}}]}, {"name": "B"}]})", "Probe.other: \"B\" holds no Probe"},
        {"unknown operation", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"call": "Probe.nope"}]}, )" + probeAt + "{}}]}]}",
         "K: \"Probe.nope\": Probe has no such operation"},
        {"missing text argument", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"call": "Probe.say"}]}, )" + probeAt + "{}}]}]}",
         "\"Probe.say\" takes a text \"arg\""},
        {"argument for none", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"call": "Probe.ping", "arg": 1}]}, )" + probeAt + "{}}]}]}",
         "\"Probe.ping\" takes no argument"},
        {"no instance", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"call": "Probe.ping"}]}]})",
         "the scene holds 0 Probe components"},
        {"show nowhere", R"({"objects": [{"name": "K", "kind": "button", "onPress": [{"show": "X"}]}]})", "K: show: no object at \"X\""},
        {"onPress on a panel", R"({"objects": [{"name": "K", "onPress": []}]})", "unknown key \"onPress\" for a panel"},
        {"style not a text", R"({"objects": [{"name": "A", "style": 3}]})", "A: \"style\" must be a style name"},
        {"modal not a flag", R"({"objects": [{"name": "A", "modal": "yes"}]})", "A: \"modal\" must be true or false"},
        {"missing include", R"({"objects": [{"name": "A", "children": [{"include": "nope/none.json"}]}]})",
         "A: cannot read included file \"nope/none.json\""},
    };
    for (const auto& c : cases) {
        auto result = load(c.scene);
        EXPECT_FALSE(result.scene) << c.what;
        EXPECT_NE(allErrors(result).find(c.expected), std::string::npos) << c.what << "\n got: " << allErrors(result);
    }
}

TEST(SceneLoader, NamesTheIncludedFileInItsErrors) {
    const auto dir = std::filesystem::temp_directory_path() / ("pfand-include-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "screen.json") << R"({"name": "Screen", "children": [{"name": "X", "kind": "slider", "max": "hoch"}]})";
    std::ofstream(dir / "self.json") << R"({"name": "S", "children": [{"include": "self.json"}]})";
    auto bad = load(R"({"objects": [{"name": "Root", "children": [{"include": "screen.json"}]}]})", dir);
    EXPECT_NE(allErrors(bad).find("screen.json: Root/Screen/X: \"max\" must be a number"), std::string::npos) << allErrors(bad);
    auto looping = load(R"({"objects": [{"include": "self.json"}]})", dir);
    EXPECT_FALSE(looping.scene);
    std::filesystem::remove_all(dir);
}

}  // namespace
