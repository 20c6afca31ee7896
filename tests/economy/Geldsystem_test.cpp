/*
 * Checks when the job buttons of the loaded game scene can be pressed and what a press changes.
 * The tests write the static level, XP, cash and vitals directly, run frames so that the scene
 * reacts, then compare those statics and the state of the buttons.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/Stats.h"
#include "core/levelmanager.h"
#include "economy/Geldsystem.h"
#include "support/scene_fixture.h"

namespace {

// levelNotice and caption are child names: isOpen and isClosed append them to button with a slash,
// so they must not be full scene paths.
struct GatedJob {
    const char* button;
    const char* levelNotice;
    const char* caption;
    int openingLevel;
};

const GatedJob kGatedJobs[] = {
    {"Canvas/Jobs/Zeitungsverteiler", "BraucheLevel5Text", "ZeitungsText", 5},
    {"Canvas/Jobs/Postbote", "BraucheLevel10Text", "PostboteText", 10},
    {"Canvas/Jobs/Paketbote", "BraucheLevel20Text", "PaketText", 20},
};

// The shipped game scene with the job screen shown.
class Jobs : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        loadGameScene();
        object("Canvas/Jobs").show();
    }
    bool isOpen(const GatedJob& job) {
        const std::string at = job.button;
        return button(at).pressable() && !object(at + "/" + job.levelNotice).shown() && object(at + "/" + job.caption).shown();
    }
    // Not the negation of isOpen: both demand a complete state, so a button showing both texts or
    // neither satisfies neither check.
    bool isClosed(const GatedJob& job) {
        const std::string at = job.button;
        return !button(at).pressable() && object(at + "/" + job.levelNotice).shown() && !object(at + "/" + job.caption).shown();
    }
};

TEST_F(Jobs, EachLevelOpensTheJobsUpToItAndNoOthers) {
    // Both sides of each threshold are covered: at 9 only the newspaper job of the gated three is
    // open, at 10 Postbote joins it.
    for (int level : {1, 4, 5, 9, 10, 19, 20, 35}) {
        SetUp();  // a fresh scene for each level
        levelmanager::Level = level;
        frames(1);
        EXPECT_TRUE(button("Canvas/Jobs/Flaschensammler").pressable());
        for (const GatedJob& job : kGatedJobs) {
            if (level >= job.openingLevel) {
                EXPECT_TRUE(isOpen(job)) << job.button << " at level " << level;
            } else {
                EXPECT_TRUE(isClosed(job)) << job.button << " at level " << level;
            }
        }
    }
}

TEST_F(Jobs, NewspaperJobOpensWithinTwoFramesOfTheLevelUpAndNeverCloses) {
    levelmanager::Level = 4;
    levelmanager::benötigteXP = 250;
    // XP exceeds the required 250 by 375, yet these two frames must raise the level by exactly
    // one.
    levelmanager::XP = 625;
    frames(2);
    ASSERT_EQ(levelmanager::Level, 5);
    EXPECT_TRUE(isOpen(kGatedJobs[0]));

    levelmanager::Level = 1;  // nothing lowers the level, but a job would stay open
    frames(3);
    EXPECT_TRUE(isOpen(kGatedJobs[0]));
}

TEST_F(Jobs, EachJobPaysAndCostsAtEveryPressWhateverTheLevelAndVitals) {
    struct Row {
        const char* button;
        std::int64_t cash;
        int cost;
        float experience;
    };
    const Row rows[] = {
        {"Canvas/Jobs/Flaschensammler", 10, 5, 2},
        {"Canvas/Jobs/Zeitungsverteiler", 30, 6, 3},
        {"Canvas/Jobs/Postbote", 100, 7, 5},
        {"Canvas/Jobs/Paketbote", 250, 8, 10},
    };
    levelmanager::Level = 50;
    frames(1);
    for (const Row& row : rows) {
        Stats::Geld = 0;
        // Both vitals start below every cost, so a press must not depend on them: two Paketbote
        // presses leave hunger at 2 - 16 = -14 and energy at 1 - 16 = -15. No frames run before
        // the checks, since the status step would change a negative energy.
        Stats::MomentanesHunger = 2;
        Stats::MomentaneEnergy = 1;
        levelmanager::XP = 0;
        press(row.button);
        press(row.button);
        EXPECT_EQ(Stats::Geld, 2 * row.cash) << row.button;
        EXPECT_EQ(Stats::MomentanesHunger, 2 - 2 * row.cost) << row.button;
        EXPECT_EQ(Stats::MomentaneEnergy, 1 - 2 * row.cost) << row.button;
        EXPECT_EQ(levelmanager::XP, 2 * row.experience) << row.button;
    }
}

// The status step passes an energy deficit on to the hunger value.
TEST_F(Jobs, WorkingTiredDrivesEnergyBelowZeroAndTheStatusStepTakesItFromHunger) {
    frames(1);  // the start steps fill the vitals
    Stats::MomentanesLeben = 50;
    Stats::MomentanesHunger = 50;
    Stats::MomentaneEnergy = 3;
    press("Canvas/Jobs/Flaschensammler");
    EXPECT_EQ(Stats::MomentaneEnergy, -2);
    frames(1);
    EXPECT_EQ(Stats::MomentaneEnergy, 0);
    // The press takes 5 from hunger, 50 to 45, and the step then moves the energy deficit of 2
    // over, leaving 43.
    EXPECT_EQ(Stats::MomentanesHunger, 45 - 2);
}

}  // namespace
