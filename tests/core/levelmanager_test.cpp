/*
 * Checks how experience turns into levels, one frame at a time, on a small scene with a bar and a
 * label. The tests write the static values of levelmanager directly, run a frame, then read back
 * the level, the requirement and the two widgets. A level is gained when the fill in percent
 * reaches the requirement, and the experience then drops to 0. The tests that do not set Level
 * themselves rely on starting at level 1 with a requirement of 100.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/levelmanager.h"
#include "support/scene_fixture.h"

namespace {

// The component finds its two widgets by path, so renaming Balken or Anzeige means changing the
// fields here and the lookups in the last test.
constexpr const char* kLevelScene = R"({"objects": [{"name": "HUD", "children": [
    {"name": "Balken", "kind": "slider", "min": 0, "max": 100},
    {"name": "Anzeige", "kind": "label"}
  ],
  "components": [{"type": "levelmanager", "fields": {"slider": "HUD/Balken", "Text": "HUD/Anzeige"}}]}]})";

class Levels : public testing_support::SceneFixture {
protected:
    void SetUp() override { load(kLevelScene); }
};

// From the start values the requirement at level L is 50 (L + 1), and leaving
// level L takes 25 (L + 1)^2 experience: the fill must reach the requirement.
TEST_F(Levels, RequirementGrowsByFiftyAndTheLevelRisesWhenTheFillReachesIt) {
    struct Row {
        int level;
        float requirement, experienceToNext;
    };
    const Row table[] = {{1, 100, 100}, {2, 150, 225}, {3, 200, 400}, {4, 250, 625},
                         {5, 300, 900}, {9, 500, 2'500}, {19, 1'000, 10'000}};
    for (int level = 1; level <= 19; ++level) {
        ASSERT_EQ(levelmanager::Level, level);
        const float requirement = 50.0f * static_cast<float>(level + 1);
        // The fill is XP / requirement * 100, so reaching the requirement takes requirement^2 /
        // 100: at level 2 that is 150 * 150 / 100 = 225. These are whole numbers small enough for
        // a float to hold exactly, which is why plain equality works.
        const float needed = 25.0f * static_cast<float>((level + 1) * (level + 1));
        for (const Row& row : table)
            if (row.level == level) {
                EXPECT_EQ(row.requirement, requirement);
                EXPECT_EQ(row.experienceToNext, needed);
            }
        ASSERT_EQ(levelmanager::benötigteXP, requirement) << "level " << level;

        levelmanager::XP = needed - 1;
        frames(1);
        EXPECT_EQ(levelmanager::Level, level) << "one short of " << needed;

        levelmanager::XP = needed;
        frames(1);
        EXPECT_EQ(levelmanager::Level, level + 1) << "at " << needed;
        EXPECT_EQ(levelmanager::XP, 0.0f);
    }
}

TEST_F(Levels, ReachingOneHundredPercentIsNotEnoughPastTheFirstLevel) {
    // Level 2 needs a fill of 150, which is 225 experience. Only with a requirement of 100, as at
    // level 1, do a full bar and a level-up coincide.
    levelmanager::Level = 2;
    levelmanager::benötigteXP = 150;
    levelmanager::XP = 150;  // a full 100 % fill
    frames(1);
    EXPECT_EQ(levelmanager::Level, 2);
    EXPECT_FLOAT_EQ(levelmanager::Prozentfülle, 100.0f);
}

TEST_F(Levels, ExperienceBeyondTheRequirementIsLostAndOneLevelIsGainedPerFrame) {
    struct Row {
        float experience;
    };
    for (const Row row : {Row{105}, Row{1.0e9f}}) {
        levelmanager::Level = 1;
        levelmanager::benötigteXP = 100;
        levelmanager::XP = row.experience;
        frames(1);
        EXPECT_EQ(levelmanager::Level, 2) << row.experience;
        EXPECT_EQ(levelmanager::benötigteXP, 150.0f) << row.experience;
        EXPECT_EQ(levelmanager::XP, 0.0f) << row.experience;
        // Had the excess been carried over, the row with 1.0e9 would reach level 3 in this second
        // frame.
        frames(1);
        EXPECT_EQ(levelmanager::Level, 2) << "the excess of " << row.experience << " is gone";
    }
}

TEST_F(Levels, AFillThatIsNotANumberNeverRaisesTheLevel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A comparison with NaN is false, so a condition of the form fill >= requirement stays closed.
    // Turning it round into !(fill < requirement) would raise the level here.
    levelmanager::XP = nan;
    frames(2);
    EXPECT_EQ(levelmanager::Level, 1);

    levelmanager::XP = 500;
    levelmanager::benötigteXP = nan;
    frames(2);
    EXPECT_EQ(levelmanager::Level, 1);
    EXPECT_TRUE(std::isnan(levelmanager::benötigteXP));
}

TEST_F(Levels, BarShowsTheOldFillInTheFrameOfALevelUpAndTheLabelTheNewLevel) {
    frames(1);
    EXPECT_EQ(label("HUD/Anzeige").text(), "1");

    levelmanager::XP = 50;
    frames(1);
    EXPECT_EQ(slider("HUD/Balken").maximum(), 100.0f);
    EXPECT_EQ(slider("HUD/Balken").value(), 50.0f);

    // The bar is written before the level is raised and the label after it, so one frame shows 100
    // beside "2". The bar catches up in the next frame.
    levelmanager::XP = 100;
    frames(1);
    EXPECT_EQ(slider("HUD/Balken").value(), 100.0f);
    EXPECT_EQ(label("HUD/Anzeige").text(), "2");

    frames(1);
    EXPECT_EQ(slider("HUD/Balken").maximum(), 150.0f);
    EXPECT_EQ(slider("HUD/Balken").value(), 0.0f);
}

}  // namespace
