/*
 * Checks what one frame of Stats does to money, life, hunger and energy, and when it declares a
 * death. The tests write the static values, run frames and read back values, labels and bars.
 * Within a frame the bars are written first, then values are cut to their ceilings, then a hunger
 * deficit is taken from life, and last an energy deficit is taken from hunger. Many expected
 * numbers hold only for this order.
 */
#include <gtest/gtest.h>

#include "core/Stats.h"
#include "support/scene_fixture.h"

namespace {

// Tod starts hidden, so seeing it shown later proves a death. The bars are named twice, by their
// own managers and by Stats, and both paths must match the object names.
constexpr const char* kStatusScene = R"({"objects": [{"name": "C", "children": [
    {"name": "Tod", "shown": false},
    {"name": "Geld", "kind": "label"}, {"name": "Geld2", "kind": "label"}, {"name": "Bank", "kind": "label"},
    {"name": "Leben", "kind": "slider", "max": 100, "components": [{"type": "lebensanzeigemanager", "fields": {"slider": "C/Leben"}}]},
    {"name": "Hunger", "kind": "slider", "max": 100, "components": [{"type": "Hungerkaulemanager", "fields": {"slider": "C/Hunger"}}]},
    {"name": "Energie", "kind": "slider", "max": 100, "components": [{"type": "Energymanager", "fields": {"slider": "C/Energie"}}]},
    {"name": "S", "components": [{"type": "Stats", "fields": {
        "Tod": "C/Tod", "Geldanzeige": "C/Geld", "Geldanzeige2": "C/Geld2", "BankGeldanzeige": "C/Bank",
        "lebenbar": "C/Leben", "Hungerbar": "C/Hunger", "Energybar": "C/Energie"}}]}
]}]})";

class StatusStep : public testing_support::SceneFixture {
protected:
    void SetUp() override { load(kStatusScene); }
    static void vitals(int life, int hunger, int energy) {
        Stats::MomentanesLeben = life;
        Stats::MomentanesHunger = hunger;
        Stats::MomentaneEnergy = energy;
    }
};

TEST_F(StatusStep, StartValuesOfTheRecord) {
    EXPECT_EQ(Stats::MaxLeben, 100);
    EXPECT_EQ(Stats::MomentanesLeben, 1);
    EXPECT_EQ(Stats::MaxHunger, 100);
    EXPECT_EQ(Stats::MomentanesHunger, 0);
    EXPECT_EQ(Stats::MaxEnergy, 100);
    EXPECT_EQ(Stats::MomentaneEnergy, 0);
    EXPECT_EQ(Stats::Geld, 1);
    EXPECT_EQ(Stats::BankGeld, 0);
    EXPECT_EQ(Stats::BankLevel, 0);
    EXPECT_FALSE(Stats::Haus || Stats::Luftmatraze || Stats::Bett);
    EXPECT_TRUE(the<Stats>().Ersterstart);
    EXPECT_FALSE(the<Stats>().Todhilfe);
}

// The amounts are shortened by cutting: 2,500,000 becomes 2M and 15,500 becomes 15K.
TEST_F(StatusStep, WritesMoneyTextsAndBarsFromBeforeTheCorrections) {
    Stats::Geld = 2'500'000;
    Stats::BankGeld = 15'500;
    vitals(120, 50, 30);
    frames(1);
    EXPECT_EQ(label("C/Geld").text(), "2M €");
    EXPECT_EQ(label("C/Geld2").text(), "2M €");
    EXPECT_EQ(label("C/Bank").text(), "15K €");
    EXPECT_EQ(slider("C/Leben").maximum(), 100);
    EXPECT_EQ(slider("C/Hunger").value(), 50);
    EXPECT_EQ(slider("C/Energie").value(), 30);
    EXPECT_EQ(Stats::MomentanesLeben, 100);  // cut to the ceiling after the bars were set
}

TEST_F(StatusStep, CeilingsThenDeficitsInOrder) {
    struct Row {
        int life, hunger, energy;
        int lifeAfter, hungerAfter, energyAfter;
    };
    // In the second row hunger ends at 5 - 10 = -5 and life keeps its 10, because the hunger
    // deficit has already been handled when the energy deficit arrives. In the last row -10 +
    // INT32_MIN wraps round to INT32_MAX - 9. That stays above the ceiling of 100, since the
    // ceilings were applied earlier in the frame.
    const Row rows[] = {
        {50, -7, 0, 43, 0, 0},       // a hunger deficit comes off life
        {10, 5, -10, 10, -5, 0},     // an energy deficit reaches hunger only
        {120, 150, 170, 100, 100, 100},
        {80, 200, -30, 80, 70, 0},   // ceiling first, then the energy deficit
        {-10, INT32_MIN, 0, INT32_MAX - 9, 0, 0},  // past the 32-bit range a count wraps, never crashes
    };
    for (const Row& row : rows) {
        vitals(row.life, row.hunger, row.energy);
        frames(1);
        EXPECT_EQ(Stats::MomentanesLeben, row.lifeAfter) << row.life << "/" << row.hunger << "/" << row.energy;
        EXPECT_EQ(Stats::MomentanesHunger, row.hungerAfter) << row.life << "/" << row.hunger << "/" << row.energy;
        EXPECT_EQ(Stats::MomentaneEnergy, row.energyAfter) << row.life << "/" << row.hunger << "/" << row.energy;
    }
    // The first frame leaves hunger at 5 - 10 = -5, and the second takes those 5 from life: 10 - 5
    // = 5.
    vitals(10, 5, -10);
    frames(2);  // the hunger deficit left by the energy reaches life one frame later
    EXPECT_EQ(Stats::MomentanesLeben, 5);
    EXPECT_EQ(Stats::MomentanesHunger, 0);
}

TEST_F(StatusStep, FirstDeathIsHeldBackOneFrameByTheGuard) {
    Stats::Geld = 500;
    Stats::BankGeld = 7'000;
    Stats::MaxEnergy = 5'000;
    // Hunger and energy are positive, so no deficit interferes and life alone causes the death.
    vitals(0, 50, 50);
    frames(1);
    EXPECT_TRUE(the<Stats>().Todhilfe);
    EXPECT_FALSE(object("C/Tod").shown());
    EXPECT_EQ(Stats::Geld, 500);
    frames(1);
    EXPECT_TRUE(object("C/Tod").shown());
    EXPECT_EQ(Stats::Geld, 1);
    EXPECT_EQ(Stats::MomentanesLeben, 100);
    EXPECT_EQ(Stats::MomentanesHunger, 100);
    EXPECT_EQ(Stats::MomentaneEnergy, 100);  // a fixed 100, not the raised ceiling
    EXPECT_EQ(Stats::BankGeld, 7'000);

    // Hidden again, and the cash moved off 1, because otherwise the checks below would pass on
    // what the first death left behind.
    object("C/Tod").hide();
    Stats::Geld = 40;
    vitals(-3, 0, 0);
    frames(1);  // later deaths happen at once
    EXPECT_TRUE(object("C/Tod").shown());
    EXPECT_EQ(Stats::Geld, 1);
}

TEST_F(StatusStep, LifeBackAboveZeroBeforeTheNextStepMeansNoDeath) {
    Stats::Geld = 30;
    vitals(0, 50, 50);
    frames(1);
    // Life is raised between the two frames, so the second one must look at the current value and
    // not act on the zero seen before.
    Stats::MomentanesLeben = 5;
    frames(1);
    EXPECT_FALSE(object("C/Tod").shown());
    EXPECT_EQ(Stats::Geld, 30);
    EXPECT_TRUE(the<Stats>().Todhilfe);  // the guard stays spent
}

}  // namespace
