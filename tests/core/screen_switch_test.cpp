#include <gtest/gtest.h>

#include <string>

#include "platform/settings.h"
#include "support/scene_fixture.h"

namespace {

// Both switch components, on a button whose fields name the two panels.
std::string switchScene(const std::string& type, const std::string& from, const std::string& to) {
    return R"({"objects": [{"name": "Canvas", "children": [
        {"name": "A"}, {"name": "B", "shown": false},
        {"name": "Knopf", "kind": "button", "onPress": [{"call": ")" + type + R"(.Klick"}],
         "components": [{"type": ")" + type + R"(", "fields": {"Momentanesfenster": ")" + from +
           R"(", "Gewolltetesfenster": ")" + to + R"("}}]}]}]})";
}

class ScreenSwitch : public testing_support::SceneFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenSwitch, HidesTheCurrentPanelThenShowsTheWantedOne) {
    struct Row {
        const char* what;
        const char* from;
        const char* to;
        bool fromShown;  // before the press
        bool aShown, bShown;  // after it
    };
    const Row rows[] = {
        {"A to B", "Canvas/A", "Canvas/B", true, false, true},
        {"same panel ends up shown", "Canvas/A", "Canvas/A", true, true, false},
        {"hidden panel to itself", "Canvas/B", "Canvas/B", false, true, true},
        {"leaving panel already hidden", "Canvas/B", "Canvas/A", false, true, false},
    };
    for (const Row& row : rows) {
        load(switchScene(GetParam(), row.from, row.to));
        object(row.from).setShown(row.fromShown);
        press("Canvas/Knopf");
        EXPECT_EQ(object("Canvas/A").shown(), row.aShown) << row.what;
        EXPECT_EQ(object("Canvas/B").shown(), row.bShown) << row.what;
    }
}

// Test names must be plain letters and digits.
INSTANTIATE_TEST_SUITE_P(BothComponents, ScreenSwitch, ::testing::Values("Bildschirmändern", "Bildschirmändern2"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return param.index == 0 ? std::string("Bildschirmaendern") : std::string("Bildschirmaendern2");
                         });

using ShippedScreens = testing_support::SceneFixture;

// Every screen of the main menu is reached by its button and left by its back button.
TEST_F(ShippedScreens, MenuLeadsToEveryScreenAndBackToMain) {
    struct Row {
        const char* menuButton;
        const char* screen;
    };
    const Row rows[] = {
        {"ZuJobs", "Canvas/Jobs"},         {"ZumEssen", "Canvas/Essen"},   {"ZurApotheke", "Canvas/Apotheke"},
        {"ZumSchlafen", "Canvas/Schlafen"}, {"ZumHaendler", "Canvas/Haendler"}, {"ZurKarte", "Canvas/Karte"},
    };
    loadGameScene();
    for (const Row& row : rows) {
        ASSERT_TRUE(object("Canvas/Main").shown());
        EXPECT_FALSE(object(row.screen).shown()) << row.screen << " is hidden at start";
        press(std::string("Canvas/Main/Menu/") + row.menuButton);
        EXPECT_FALSE(object("Canvas/Main").shown()) << row.menuButton;
        EXPECT_TRUE(object(row.screen).shown()) << row.menuButton;
        press(std::string(row.screen) + "/Zurueck");
        EXPECT_FALSE(object(row.screen).shown()) << row.screen;
        EXPECT_TRUE(object("Canvas/Main").shown()) << row.screen;
    }
}

// The test area is a developer's tool: without the setting developer_mode it
// is not in the scene at all, neither on the main screen nor on the settings
// screen; with it, the settings screen leads there and back.
TEST_F(ShippedScreens, TheTestAreaIsThereOnlyInDeveloperMode) {
    loadGameScene();
    EXPECT_EQ(loop.scene()->find("Canvas/Test"), nullptr);
    EXPECT_EQ(loop.scene()->find("Canvas/Einstellungen/ZumTest"), nullptr);
    EXPECT_EQ(loop.scene()->find("Canvas/Main/Menu/ZumTest"), nullptr);

    for (const char* off : {"false", "", "yes"}) {
        platform::settings().set("developer_mode", off);
        loadGameScene();
        EXPECT_EQ(loop.scene()->find("Canvas/Test"), nullptr) << off;
    }

    platform::settings().set("developer_mode", "true");
    loadGameScene();
    EXPECT_EQ(loop.scene()->find("Canvas/Main/Menu/ZumTest"), nullptr);
    object("Canvas/Main").hide();
    object("Canvas/Einstellungen").show();
    press("Canvas/Einstellungen/ZumTest");
    EXPECT_TRUE(object("Canvas/Test").active());
    press("Canvas/Test/Zurueck");
    EXPECT_TRUE(object("Canvas/Einstellungen").active());
}

// The shipped settings keep it off.
TEST_F(ShippedScreens, TheShippedSettingsHaveDeveloperModeOff) {
    platform::Settings shipped;
    ASSERT_FALSE(shipped.loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json"));
    EXPECT_EQ(shipped.text("developer_mode"), "false");
}

}  // namespace
