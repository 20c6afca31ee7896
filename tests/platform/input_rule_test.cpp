/*
 * Builds an object tree by hand, without a frame loop, and checks which objects take input while
 * modals are shown and hidden. The rule has two steps: find the topmost active modal of the scene,
 * then ask for an object's reason of refusal given that modal. On top means last in tree order, so
 * the order in which the fixture adds its objects is part of what the tests check. The dialogs
 * start hidden, and each test shows the ones it needs.
 */
#include "platform/input_rule.h"

#include <gtest/gtest.h>

namespace {

using platform::InputRefusal;

// Root
//   Screen            (Knopf, Regler)
//   DialogA modal     (Ja)
//   DialogB modal     (Nein, Inner modal (Tief))
struct ModalScene : ::testing::Test {
    // Owns the whole tree through the unique pointers it is given; the raw pointers below only
    // refer into it.
    platform::Scene scene;
    platform::SceneObject* root = nullptr;
    platform::SceneObject* screen = nullptr;
    platform::SceneObject* dialogA = nullptr;
    platform::SceneObject* dialogB = nullptr;
    platform::SceneObject* inner = nullptr;
    platform::Button* knopf = nullptr;
    platform::SceneObject* regler = nullptr;
    platform::Button* ja = nullptr;
    platform::Button* nein = nullptr;
    platform::Button* tief = nullptr;

    static platform::Button* button(platform::SceneObject& parent, const char* name) {
        // addChild hands back the base type; the cast is valid because the object was made as a
        // Button in this same expression.
        return static_cast<platform::Button*>(&parent.addChild(std::make_unique<platform::Button>(name)));
    }
    static platform::SceneObject* panel(platform::SceneObject& parent, const char* name, bool modal) {
        auto& added = parent.addChild(std::make_unique<platform::SceneObject>(name, platform::ObjectKind::panel));
        added.modal = modal;
        // Hidden by its own flag, not just through a parent, so showing DialogB does not bring up
        // Inner with it.
        added.hide();
        return &added;
    }

    // Screen, DialogA, DialogB in this order: swapping the two dialogs would swap which one is on
    // top. Root and Screen are not made through panel(), so they start shown.
    void SetUp() override {
        root = &scene.addRoot(std::make_unique<platform::SceneObject>("Root", platform::ObjectKind::panel));
        screen = &root->addChild(std::make_unique<platform::SceneObject>("Screen", platform::ObjectKind::panel));
        knopf = button(*screen, "Knopf");
        regler = &screen->addChild(std::make_unique<platform::Slider>("Regler"));
        dialogA = panel(*root, "DialogA", true);
        ja = button(*dialogA, "Ja");
        dialogB = panel(*root, "DialogB", true);
        nein = button(*dialogB, "Nein");
        inner = panel(*dialogB, "Inner", true);
        tief = button(*inner, "Tief");
    }

    InputRefusal refusal(const platform::SceneObject& object) const {
        // Looks the modal up anew on each call, so a test can show or hide objects between two
        // checks.
        return platform::inputRefusal(object, platform::topmostActiveModal(scene));
    }
};

TEST_F(ModalScene, WithoutAModalEveryActivePressableObjectTakesInput) {
    EXPECT_EQ(platform::topmostActiveModal(scene), nullptr);
    EXPECT_TRUE(platform::acceptsInput(scene, *knopf));
    EXPECT_TRUE(platform::acceptsInput(scene, *regler));
    // The button itself was never hidden; its parent DialogA is, and that is enough.
    EXPECT_EQ(refusal(*ja), InputRefusal::hidden);
    knopf->setPressable(false);
    EXPECT_EQ(refusal(*knopf), InputRefusal::notPressable);
    screen->hide();
    EXPECT_EQ(refusal(*regler), InputRefusal::hidden);
    EXPECT_EQ(refusal(*knopf), InputRefusal::hidden);  // hidden is the first reason
}

TEST_F(ModalScene, OnlyTheTopmostActiveModalTakesInput) {
    dialogA->show();
    EXPECT_EQ(platform::topmostActiveModal(scene), dialogA);
    EXPECT_EQ(refusal(*knopf), InputRefusal::behindModal);
    EXPECT_EQ(refusal(*regler), InputRefusal::behindModal);
    EXPECT_EQ(refusal(*ja), InputRefusal::none);
    EXPECT_EQ(refusal(*dialogA), InputRefusal::none);  // the modal object counts as inside itself

    dialogB->show();  // later in tree order: on top
    EXPECT_EQ(platform::topmostActiveModal(scene), dialogB);
    // DialogA is still shown, so the reason is the modal above it and not hidden.
    EXPECT_EQ(refusal(*ja), InputRefusal::behindModal);
    EXPECT_EQ(refusal(*nein), InputRefusal::none);

    inner->show();  // nested inside B, so after it in tree order
    EXPECT_EQ(platform::topmostActiveModal(scene), inner);
    // Being inside an active modal is not enough: Inner lies within DialogB and blocks the rest of
    // it.
    EXPECT_EQ(refusal(*nein), InputRefusal::behindModal);
    EXPECT_EQ(refusal(*tief), InputRefusal::none);

    // The three modals keep their own shown flags here; what makes them inactive is Root alone.
    root->hide();  // a modal under a hidden parent is not active and blocks nothing
    EXPECT_EQ(platform::topmostActiveModal(scene), nullptr);
}

TEST_F(ModalScene, LaterRootsAreOnTop) {
    auto& overlay = scene.addRoot(std::make_unique<platform::SceneObject>("Overlay", platform::ObjectKind::panel));
    // Never hidden, so it is an active modal from here on.
    overlay.modal = true;
    // Opened after the overlay was there, yet below it: tree order decides, not the order of
    // showing.
    dialogB->show();
    EXPECT_EQ(platform::topmostActiveModal(scene), &overlay);
    EXPECT_EQ(refusal(*nein), InputRefusal::behindModal);
}

}  // namespace
