/*
 * Checks the rules that input fields, sliders and scene objects keep on their own, without a scene
 * file. Fields and sliders fit a value to their limits when it is set and again when a limit
 * changes, so the tests change both. Scene objects own their children, and an object's path and
 * whether it is active follow from its chain of parents.
 */
#include "platform/ui_objects.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(InputField, LimitCountsCharactersNotBytes) {
    platform::InputField field("Name");
    field.setCharacterLimit(5);
    // "Größe" is five characters but seven bytes in UTF-8. Typing replaces the text, and a lower
    // limit also cuts what is already there; 0 means no limit.
    field.type("Größe und mehr");
    EXPECT_EQ(field.text(), "Größe");
    field.type("😀😀😀😀😀😀");
    EXPECT_EQ(field.text(), "😀😀😀😀😀");
    field.setCharacterLimit(2);
    EXPECT_EQ(field.text(), "😀😀");
    field.setCharacterLimit(0);
    field.type(std::string(100, 'x'));
    EXPECT_EQ(field.text().size(), 100u);
}

TEST(Slider, ValueStaysWithinItsRange) {
    platform::Slider slider("S");
    slider.setMaximum(100);
    slider.setValue(120);
    EXPECT_EQ(slider.value(), 100);
    slider.setValue(-7);
    EXPECT_EQ(slider.value(), 0);
    slider.setValue(80);
    slider.setMaximum(0);  // a smaller maximum pulls the value down
    EXPECT_EQ(slider.value(), 0);
}

TEST(Slider, ANumberThatIsNotFiniteTakesTheMinimum) {
    for (float odd : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        platform::Slider slider("S");
        // A minimum other than 0 shows that the value goes to the minimum and not to zero.
        // Positive infinity goes there too, not to the maximum.
        slider.setMinimum(0.1f);
        slider.setValue(0.5f);
        slider.setValue(odd);
        EXPECT_EQ(slider.value(), 0.1f) << odd;
    }
}

TEST(SceneObject, IsActiveOnlyWhenItAndEveryParentAreShown) {
    platform::SceneObject root("Root", platform::ObjectKind::panel);
    auto& screen = root.addChild(std::make_unique<platform::SceneObject>("Screen", platform::ObjectKind::panel));
    auto& button = screen.addChild(std::make_unique<platform::Button>("Knopf"));
    EXPECT_EQ(button.path(), "Root/Screen/Knopf");
    EXPECT_TRUE(button.active());
    screen.hide();
    // Hiding the screen leaves the button's own setting alone, so only active() changes.
    EXPECT_TRUE(button.shown());
    EXPECT_FALSE(button.active());
}

TEST(SceneObject, PathOfADeepObjectNeedsNoDeepStack) {
    platform::SceneObject root("R", platform::ObjectKind::panel);
    platform::SceneObject* deepest = &root;
    for (int i = 0; i < 20'000; ++i)
        deepest = &deepest->addChild(std::make_unique<platform::SceneObject>("x", platform::ObjectKind::panel));
    const std::string path = deepest->path();
    // Each level adds "/x", two characters, to the single "R": 40,001 in all. Recursion would need
    // 20,000 nested calls to build this path.
    EXPECT_EQ(path.size(), 1 + 20'000 * 2u);
    EXPECT_EQ(path.substr(0, 6), "R/x/x/");
}

}  // namespace
