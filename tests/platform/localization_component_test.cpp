// The scene's localization component: its start language when it is created,
// loading a language by index, and what it does with an index or table it lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/localization.h"
#include "platform/localization_component.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// Writes a small language folder and loads it into the shared tables before a test loads its
// scene, because the component may apply a language while it is being created.
class LocalizationComponent : public testing_support::SceneFixture {
protected:
    // Three listed languages; the third has no folder, so its table is missing.
    void SetUp() override {
        const fs::path lang = dataDir / "lang";
        fs::create_directories(lang / "de");
        fs::create_directories(lang / "en");
        // The position in the list is the language index: de is 0, en is 1, xx is 2.
        std::ofstream(lang / "languages.json") << R"([{"code": "de"}, {"code": "en"}, {"code": "xx"}])";
        // A raw string keeps both backslashes; JSON turns them into one, so the table holds a
        // backslash and an n, not a line break.
        std::ofstream(lang / "de" / "screen.json") << R"({"titel": "Hallo\\nWelt", "knopf": "Los"})";
        std::ofstream(lang / "en" / "screen.json") << R"({"titel": "Hello", "knopf": "Go"})";
        // A true result would be an error. The missing table of the third language is none at this
        // point; it shows when that language is asked for.
        ASSERT_FALSE(platform::languageTables().loadFolder(lang));
    }

    // The fields are JSON text put in as they are, so they must be a whole object; "{}" leaves the
    // component its defaults. The captions in the scene are keys into the tables.
    platform::Scene& scene(const std::string& fields) {
        return load(R"({"name": "s", "objects": [
            {"name": "Titel", "kind": "label", "caption": "titel"},
            {"name": "Knopf", "kind": "button", "caption": "knopf"},
            {"name": "L", "components": [{"type": "Localization", "fields": )" + fields + "}]}]}");
    }
    std::string titel() { return object("Titel").caption; }
    platform::Localization& locali() { return the<platform::Localization>(); }
};

TEST_F(LocalizationComponent, AppliesItsStartLanguageWhenCreatedBeforeAnyFrame) {
    scene(R"({"startLanguage": 1})");
    EXPECT_EQ(titel(), "Hello");
    EXPECT_EQ(object("Knopf").caption, "Go");
}

TEST_F(LocalizationComponent, WithItsSwitchOffTheCaptionsStayUntilALanguageIsLoaded) {
    scene(R"({"startLanguage": 1, "applyStartLanguage": false})");
    // Empty, not the key: nothing has been written yet.
    EXPECT_EQ(titel(), "");
    locali().loadLanguage(0);
    EXPECT_EQ(titel(), "Hallo\nWelt");  // backslash n is a line break
}

TEST_F(LocalizationComponent, AnIndexItLacksOrAMissingTableChangesNoCaptionAndLogsAnError) {
    scene("{}");
    // Moves away from the start language, so that falling back to index 0 would show as a changed
    // caption.
    locali().loadLanguage(1);
    // 2 is listed but has no table, 3 is the first index past the end, 7 lies well beyond it and
    // -1 below the start.
    for (int index : {2, 3, 7, -1}) {
        locali().loadLanguage(index);
        EXPECT_EQ(titel(), "Hello") << index;
        EXPECT_EQ(log->lines().back().level, platform::LogLevel::error) << index;
    }
    // Loading a language by index leaves the field with the start language as it was.
    EXPECT_EQ(locali().startLanguage, 0);
}

TEST_F(LocalizationComponent, RefreshingBindsCaptionsThatCameLater) {
    platform::Scene& s = scene("{}");
    auto& later = s.addRoot(std::make_unique<platform::SceneObject>("Spaeter", platform::ObjectKind::panel));
    later.captionKey = "knopf";
    locali().loadLanguage(1);
    // The component does not know an object added after its creation, even though the object has a
    // caption key.
    EXPECT_EQ(later.caption, "");
    locali().refreshBindings();
    locali().loadLanguage(1);
    EXPECT_EQ(later.caption, "Go");
}

TEST_F(LocalizationComponent, AButtonCanLoadALanguage) {
    load(R"({"name": "s", "objects": [
        {"name": "Titel", "kind": "label", "caption": "titel"},
        {"name": "Englisch", "kind": "button", "onPress": [{"call": "Localization.loadLanguage", "arg": 1}]},
        {"name": "L", "components": [{"type": "Localization"}]}]})");
    // The component stands after the button that calls it in the scene; the call still finds it by
    // type and method name.
    frames(1);
    press("Englisch");
    EXPECT_EQ(titel(), "Hello");
}

}  // namespace
