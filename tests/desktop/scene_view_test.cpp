// The renderer's pointer routing, driven through Dear ImGui without a window:
// presses reach only shown, pressable buttons, the topmost one under the
// pointer, and sliders follow a drag unless the theme makes them bars.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "font_set.h"
#include "picture_cache.h"
#include "scene_view.h"
#include "theme.h"

namespace {

using namespace desktop;
using platform::Binding;

class SceneViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(540, 960);
        io.DeltaTime = 1.0f / 60;
        ASSERT_FALSE(theme_.loadJson(nlohmann::json::parse(R"({"kinds": {"slider": {"bar": false}}})")));
        fonts_ = std::make_unique<FontSet>(FontFiles{}, glyphRanges(platform::LanguageTables{}), theme_.fonts());
        fonts_->buildFor(1);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // No renderer: no picture exists, so none is ever turned into a texture.
        pictures_ = std::make_unique<PictureCache>(nullptr, "/nonexistent");
        view_ = std::make_unique<SceneView>(theme_, *fonts_, *pictures_);

        auto& canvas = scene_.addRoot(std::make_unique<platform::Panel>("Canvas", platform::ObjectKind::panel));
        canvas.layout = {0, 0, 540, 960};
        screen_ = &canvas.addChild(std::make_unique<platform::Panel>("Screen", platform::ObjectKind::panel));
        screen_->layout = {0, 0, 540, 960};
        target_ = &canvas.addChild(std::make_unique<platform::Panel>("Target", platform::ObjectKind::panel));
        lower_ = addButton("Lower", {20, 100, 200, 60});
        upper_ = addButton("Upper", {100, 120, 200, 60});  // overlaps Lower, drawn after it
        auto& slider = screen_->addChild(std::make_unique<platform::Slider>("Amount"));
        slider.layout = {20, 400, 500, 40};
        slider_ = static_cast<platform::Slider*>(&slider);
        slider_->setMaximum(1000);
        view_->bind(&scene_);
    }
    void TearDown() override {
        view_.reset();
        ImGui::DestroyContext();
    }

    platform::Button* addButton(const std::string& name, platform::Layout layout) {
        auto& object = screen_->addChild(std::make_unique<platform::Button>(name));
        object.layout = layout;
        auto* button = static_cast<platform::Button*>(&object);
        Binding hide;
        hide.action = Binding::Action::hide;
        hide.target = target_;
        button->addBinding(hide);
        return button;
    }

    void frame(float x, float y, bool down, PointerInput input = PointerInput::player) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        view_->frame(CanvasFit::into(540, 960), input);
        ImGui::Render();
    }
    // A tap: down and up at the same place, one frame each.
    void tap(float x, float y, PointerInput input = PointerInput::player) {
        frame(x, y, false, input);
        frame(x, y, true, input);
        frame(x, y, false, input);
    }
    bool pressed() const { return !target_->shown(); }

    Theme theme_;
    std::unique_ptr<FontSet> fonts_;
    std::unique_ptr<PictureCache> pictures_;
    std::unique_ptr<SceneView> view_;
    platform::Scene scene_;
    platform::SceneObject* screen_ = nullptr;
    platform::SceneObject* target_ = nullptr;
    platform::Button* lower_ = nullptr;
    platform::Button* upper_ = nullptr;
    platform::Slider* slider_ = nullptr;
};

TEST_F(SceneViewTest, TapOnAButtonRunsItsBindings) {
    tap(50, 110);
    EXPECT_TRUE(pressed());
}

TEST_F(SceneViewTest, NothingReachesButtonsThatAreNotPressableOrNotShown) {
    lower_->setPressable(false);
    tap(50, 110);
    EXPECT_FALSE(pressed());
    lower_->setPressable(true);
    screen_->hide();
    tap(50, 110);
    EXPECT_FALSE(pressed());
}

TEST_F(SceneViewTest, TheTopmostButtonTakesTheTap) {
    // Lower shows the target again when pressed, Upper hides it.
    lower_->addBinding(Binding{Binding::Action::show, nullptr, 0, "", 0, target_});
    tap(150, 140);  // inside both
    EXPECT_TRUE(pressed()) << "the lower button was pressed too, or instead";
}

TEST_F(SceneViewTest, ALockedUpperButtonLetsTheTapThroughToTheOneBelow) {
    upper_->setPressable(false);
    tap(150, 140);
    EXPECT_TRUE(pressed());
}

TEST_F(SceneViewTest, ReleasingOutsideTheButtonIsNoPress) {
    frame(50, 110, false);
    frame(50, 110, true);
    frame(400, 800, false);
    EXPECT_FALSE(pressed());
}

TEST_F(SceneViewTest, ScriptedRunsIgnoreThePointer) {
    tap(50, 110, PointerInput::ignored);
    EXPECT_FALSE(pressed());
}

TEST_F(SceneViewTest, DraggingASliderSetsItsValueAlongItsRange) {
    // The knob (radius 18 in a 40 high box) travels from x 38 to x 502.
    auto at = [](float fraction) { return 20 + 18 + 464 * fraction; };
    frame(at(0.25f), 420, false);
    frame(at(0.25f), 420, true);
    EXPECT_NEAR(slider_->value(), 250, 0.01);
    frame(at(0.75f), 420, true);
    EXPECT_NEAR(slider_->value(), 750, 0.01);
    frame(600, 420, true);  // past the end: held at the maximum
    EXPECT_FLOAT_EQ(slider_->value(), 1000);
    frame(25, 420, true);  // before the start: the minimum
    EXPECT_FLOAT_EQ(slider_->value(), 0);
    frame(25, 420, false);
    frame(at(0.5f), 800, true);  // a new press elsewhere does not move it
    EXPECT_FLOAT_EQ(slider_->value(), 0);
}

TEST_F(SceneViewTest, ABarTakesNoDrag) {
    ASSERT_FALSE(theme_.loadJson(nlohmann::json::parse(R"({"kinds": {"slider": {"bar": true}}})")));
    view_->bind(&scene_);
    frame(145, 420, false);
    frame(145, 420, true);
    EXPECT_FLOAT_EQ(slider_->value(), 0);
}

TEST_F(SceneViewTest, WhileAModalIsShownOnlyWhatLiesInsideItTakesInput) {
    auto& dialog = scene_.roots().front()->addChild(std::make_unique<platform::Panel>("Dialog", platform::ObjectKind::panel));
    dialog.layout = {0, 600, 540, 300};
    dialog.modal = true;
    auto& inside = dialog.addChild(std::make_unique<platform::Button>("Ok"));
    inside.layout = {20, 700, 200, 60};
    static_cast<platform::Button&>(inside).addBinding(Binding{Binding::Action::hide, nullptr, 0, "", 0, &dialog});
    view_->bind(&scene_);
    tap(50, 110);  // the screen's button lies behind the dialog
    EXPECT_FALSE(pressed());
    tap(50, 710);
    EXPECT_FALSE(dialog.shown());
    tap(50, 110);  // the dialog is gone, the screen takes input again
    EXPECT_TRUE(pressed());
}

TEST_F(SceneViewTest, TypingIntoAFieldKeepsItsCharacterLimit) {
    auto& object = screen_->addChild(std::make_unique<platform::InputField>("Name"));
    object.layout = {20, 500, 500, 50};
    auto& field = static_cast<platform::InputField&>(object);
    field.setCharacterLimit(5);
    view_->bind(&scene_);
    tap(100, 525);  // focus
    ImGui::GetIO().AddInputCharactersUTF8("Träume!");
    frame(100, 525, false);
    frame(100, 525, false);
    EXPECT_EQ(field.text(), "Träum");
}

TEST_F(SceneViewTest, AFieldShowsWhatTheGameWritesWhileNobodyTypes) {
    auto& object = screen_->addChild(std::make_unique<platform::InputField>("Name"));
    object.layout = {20, 500, 500, 50};
    auto& field = static_cast<platform::InputField&>(object);
    view_->bind(&scene_);
    field.setText("vom Spiel");
    frame(0, 0, false);
    tap(500, 525);  // after the text: the cursor goes to its end
    ImGui::GetIO().AddInputCharactersUTF8("!");
    frame(500, 525, false);
    frame(500, 525, false);
    EXPECT_EQ(field.text(), "vom Spiel!");
}

TEST_F(SceneViewTest, BindsEveryObjectAndDrawsOnlyTheShownOnes) {
    frame(0, 0, false);
    EXPECT_EQ(view_->itemCount(), 6u);
    EXPECT_EQ(view_->drawnLastFrame(), 6u);
    screen_->hide();
    frame(0, 0, false);
    EXPECT_EQ(view_->drawnLastFrame(), 2u);  // Canvas and Target; the screen's subtree is skipped
}

}  // namespace

// A screen in the window's clear colour is not filled over nothing, but the
// same fill is kept where it covers something drawn before it.
TEST(SceneViewFills, AClearColourScreenIsFilledOnlyWhereItCoversSomething) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(540, 960);
    io.DeltaTime = 1.0f / 60;
    Theme theme;
    ASSERT_FALSE(theme.loadJson(nlohmann::json::parse(
        R"({"background": "#1b2130", "kinds": {"panel": {"fill": "#1b2130", "picture": "none"}, "label": {"fill": "#ff0000"}}})")));
    FontSet fonts(FontFiles{}, glyphRanges(platform::LanguageTables{}), theme.fonts());
    fonts.buildFor(1);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    PictureCache pictures(nullptr, "/nonexistent");
    SceneView view(theme, fonts, pictures);
    platform::Scene scene;
    auto& screen = scene.addRoot(std::make_unique<platform::Panel>("Screen", platform::ObjectKind::panel));
    screen.layout = {0, 0, 540, 960};
    auto& mark = scene.addRoot(std::make_unique<platform::Label>("Mark"));
    mark.layout = {10, 10, 50, 50};
    auto& cover = scene.addRoot(std::make_unique<platform::Panel>("Cover", platform::ObjectKind::panel));
    cover.layout = {0, 0, 540, 960};

    auto filledVertices = [&] {
        view.bind(&scene);
        ImGui::NewFrame();
        view.frame(CanvasFit::into(540, 960), PointerInput::ignored);
        ImGui::Render();
        int vertices = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) vertices += data->CmdLists[l]->VtxBuffer.Size;
        return vertices;
    };
    cover.hide();
    const int markOnly = filledVertices();
    EXPECT_EQ(markOnly, 4) << "the first screen was filled over the clear colour";
    cover.show();
    EXPECT_EQ(filledVertices(), 8) << "the cover over the mark was left out";
    ImGui::DestroyContext();
}

namespace {

// A row is drawn short exactly while its balance lacks the price of a priced
// object shown in it; hidden captions do not count, and a press still goes through.
TEST_F(SceneViewTest, ARowIsDimmedExactlyWhileItsBalanceIsShort) {
    std::int64_t cash = 499;
    lower_->price = platform::Price{500, &cash, "cash"};
    auto& dearer = lower_->addChild(std::make_unique<platform::Panel>("Dearer", platform::ObjectKind::panel));
    dearer.price = platform::Price{2000, &cash, "cash"};
    dearer.hide();
    view_->bind(&scene_);
    frame(0, 0, false);
    EXPECT_EQ(view_->missingDrawn(*lower_), 1);
    EXPECT_EQ(view_->shortRowsLastFrame(), 1u);
    EXPECT_EQ(view_->missingDrawn(*upper_), std::nullopt);
    cash = 500;
    frame(0, 0, false);
    EXPECT_EQ(view_->missingDrawn(*lower_), 0);
    EXPECT_EQ(view_->shortRowsLastFrame(), 0u);
    dearer.show();
    frame(0, 0, false);
    EXPECT_EQ(view_->missingDrawn(*lower_), 1500);
    cash = -1;  // a debt lacks the whole price and more
    frame(0, 0, false);
    EXPECT_EQ(view_->missingDrawn(*lower_), 2001);
    tap(50, 110);
    EXPECT_TRUE(pressed());
}

}  // namespace
