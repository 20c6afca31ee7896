// The first steps: a guide of three steps over the main screen once a new game
// has its language, skippable at any step, shown once and kept in the save.
#include <gtest/gtest.h>

#include "core/FirstSteps.h"
#include "persistence/SaveStore.h"
#include "persistence/save_worker.h"
#include "persistence/savesystem.h"
#include "platform/input_rule.h"
#include "support/scene_fixture.h"

namespace {

const std::string kGuide = "Canvas/Anleitung";

class Guide : public testing_support::SceneFixture {
protected:
    Guide() { SaveStore::setEncoding(true); }
    void newGame() {
        loadGameScene();
        frames(1);
        EXPECT_FALSE(object(kGuide).shown()) << "the language comes first";
        chooseFirstLanguage();
        frames(1);
    }
    int stepShown() {
        int shown = 0;
        for (int i = 1; i <= 3; ++i)
            if (object(kGuide + "/Schritt" + std::to_string(i)).active()) shown = shown ? -1 : i;
        return shown;
    }
    void saveAndWait() {
        the<savesystem>().Save();
        persistence::SaveWorker::instance().wait();
    }
};

TEST_F(Guide, ANewGameShowsThreeStepsOnceThenNeverAgain) {
    newGame();
    ASSERT_TRUE(object(kGuide).active());
    EXPECT_EQ(stepShown(), 1);
    EXPECT_TRUE(object(kGuide + "/Weiter").active());
    EXPECT_FALSE(object(kGuide + "/Fertig").shown());
    // The guide is the only thing that takes input while it is up.
    EXPECT_EQ(platform::topmostActiveModal(*loop.scene()), &object(kGuide));
    press(kGuide + "/Weiter");
    EXPECT_EQ(stepShown(), 2);
    press(kGuide + "/Weiter");
    EXPECT_EQ(stepShown(), 3);
    EXPECT_FALSE(object(kGuide + "/Weiter").shown());
    press(kGuide + "/Fertig");
    EXPECT_FALSE(object(kGuide).shown());
    EXPECT_TRUE(FirstSteps::Anleitunggesehen);
    frames(5);
    EXPECT_FALSE(object(kGuide).shown());

    saveAndWait();
    EXPECT_TRUE(SaveStore::Load<bool>("Anleitung.txt"));
    FirstSteps::Anleitunggesehen = false;  // a new process
    loadGameScene();
    frames(2);
    EXPECT_TRUE(object("Canvas/Main").active());
    EXPECT_FALSE(object(kGuide).shown());
}

TEST_F(Guide, SkipEndsItAtAnyStepForGood) {
    for (int step = 1; step <= 3; ++step) {
        FirstSteps::Anleitunggesehen = false;
        std::filesystem::remove_all(dataDir);
        newGame();
        for (int i = 1; i < step; ++i) press(kGuide + "/Weiter");
        EXPECT_EQ(stepShown(), step);
        press(kGuide + "/Ueberspringen");
        EXPECT_FALSE(object(kGuide).shown()) << step;
        EXPECT_TRUE(FirstSteps::Anleitunggesehen) << step;
    }
}

// Until the guide is done or skipped it comes again at the next start; a save
// from before the guide loads it as a new game has it, so its player sees it once.
TEST_F(Guide, AGuideNotYetDoneComesAgainAlsoForAnOlderSave) {
    ASSERT_TRUE(SaveStore::Save("erst.txt", true));
    loadGameScene();
    frames(2);
    EXPECT_TRUE(object(kGuide).active());
    EXPECT_EQ(stepShown(), 1);
}

}  // namespace
