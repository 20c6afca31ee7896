// Every shipped scene loads, sets every reference of every component, and has
// a caption text in every language for every caption key it uses.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/components.h"
#include "platform/localization.h"
#include "platform/scene_loader.h"

namespace {

// The folder is fixed when the tests are compiled. Scenes are read from its scenes subfolder and
// the language tables from lang.
const std::filesystem::path kAssets = PFAND_TEST_ASSETS_DIR;

// A listed name whose file does not exist is left out, and a scene under another name is not
// tested until it is added here. An empty list would let the loops below pass without checking
// anything, which is why the first test asserts that it is not empty.
std::vector<std::filesystem::path> shippedScenes() {
    std::vector<std::filesystem::path> scenes;
    for (const char* name : {"signin.json", "game.json"})
        if (std::filesystem::exists(kAssets / "scenes" / name)) scenes.push_back(kAssets / "scenes" / name);
    return scenes;
}

TEST(ShippedScenes, LoadAndSetEveryReference) {
    ASSERT_FALSE(shippedScenes().empty());
    for (const auto& file : shippedScenes()) {
        auto result = platform::loadSceneFile(file, game::components());
        // Errors are added without stopping, so one run shows all of them. Only a missing scene
        // ends the test, because the loops below read through it.
        for (const auto& error : result.errors) ADD_FAILURE() << error.text();
        ASSERT_TRUE(result.scene) << file;
        for (platform::Component* component : result.scene->components()) {
            for (const auto& field : component->type().fields) {
                // The kind is compared first, so a getter is called only on a field of its own
                // kind. Fields of other kinds never count as unset.
                const bool unset = (field.kind == platform::FieldKind::object && !field.getObject(*component)) ||
                                   (field.kind == platform::FieldKind::component && !field.getComponent(*component));
                EXPECT_FALSE(unset) << file.filename() << ": " << component->object().path() << ": "
                                    << component->type().name << "." << field.name << " is not set";
            }
        }
    }
}

TEST(ShippedScenes, EveryCaptionKeyHasATextInEveryLanguage) {
    platform::LanguageTables languages;
    auto problem = languages.loadFolder(kAssets / "lang");
    ASSERT_FALSE(problem) << *problem;
    ASSERT_GE(languages.size(), 1u);
    for (const auto& file : shippedScenes()) {
        auto result = platform::loadSceneFile(file, game::components());
        ASSERT_TRUE(result.scene);
        result.scene->forEachObject([&](platform::SceneObject& object) {
            // This leaves the callback for one object only; the walk goes on with the next.
            if (object.captionKey.empty()) return;
            for (std::size_t i = 0; i < languages.size(); ++i)
                EXPECT_TRUE(languages.table(static_cast<int>(i))->texts.contains(object.captionKey))
                    << object.path() << ": no " << languages.table(static_cast<int>(i))->code << " text for \"" << object.captionKey << "\"";
        });
    }
}

// The language panel and the settings screen offer one button per table, in the
// order of languages.json, and the game ships German, English and French.
TEST(ShippedScenes, EveryLanguageHasItsButtonsInTableOrder) {
    platform::LanguageTables languages;
    ASSERT_FALSE(languages.loadFolder(kAssets / "lang"));
    ASSERT_EQ(languages.size(), 3u);
    EXPECT_EQ(languages.table(0)->code, "de");
    EXPECT_EQ(languages.table(1)->code, "en");
    EXPECT_EQ(languages.table(2)->code, "fr");
    auto result = platform::loadSceneFile(kAssets / "scenes" / "game.json", game::components());
    ASSERT_TRUE(result.scene);
    for (const char* section : {"Canvas/Spracheauswählen", "Canvas/Einstellungen/Sprache"}) {
        for (std::size_t i = 0; i < languages.size(); ++i) {
            // The same number picks the table, the button and the argument its bindings must
            // carry. For i = 1 the table is "en", the button ends in Sprache1, its caption key is
            // "language.en" and its calls pass 1.
            const std::string path = std::string(section) + "/Sprache" + std::to_string(i);
            // The cast gives null both when nothing lies at the path and when the object there is
            // not a button, so the assertion has to come before any use.
            auto* button = dynamic_cast<platform::Button*>(result.scene->find(path));
            ASSERT_TRUE(button) << path;
            EXPECT_EQ(button->captionKey, "language." + languages.table(static_cast<int>(i))->code) << path;
            bool loadsIt = false, setsIt = false;
            for (const auto& binding : button->bindings()) {
                // Only calls that pass this button's own index count. A button that loads language
                // 1 but stores 2 therefore fails, since one of the two flags stays false.
                if (binding.action != platform::Binding::Action::call || binding.intArgument != static_cast<int>(i)) continue;
                const auto& op = binding.component->type().operations[binding.operation];
                loadsIt |= op.name == "loadLanguage";
                setsIt |= op.name == "Zahlsetzt";
            }
            EXPECT_TRUE(loadsIt && setsIt) << path;
        }
        // The index one past the last table must have no button: with three tables, Sprache3 may
        // not exist.
        EXPECT_FALSE(result.scene->find(std::string(section) + "/Sprache" + std::to_string(languages.size()))) << section;
    }
}

TEST(ShippedScenes, ObjectsLieWithinThePortraitCanvas) {
    for (const auto& file : shippedScenes()) {
        auto result = platform::loadSceneFile(file, game::components());
        ASSERT_TRUE(result.scene);
        result.scene->forEachObject([&](platform::SceneObject& object) {
            const auto& l = object.layout;
            // An object with neither width nor height covers no area, so its position is not
            // checked. If just one of the two is 0, it still is.
            if (l.width == 0 && l.height == 0) return;
            // Touching the edge is allowed: x 16 with width 508 ends at 524 and passes, and an end
            // at exactly 540 would too.
            EXPECT_TRUE(l.x >= 0 && l.y >= 0 && l.x + l.width <= 540 && l.y + l.height <= 960)
                << object.path() << " lies outside the 540 x 960 canvas";
        });
    }
}

}  // namespace
