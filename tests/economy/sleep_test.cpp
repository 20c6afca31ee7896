/*
 * Checks the sleeping places: the lasting energy chip, the free places, and the two whose buttons
 * depend on owned furniture. Most tests use a small JSON scene without a status step, so energy
 * isn't trimmed between checks and exact sums can be compared. Operations are called directly on
 * the component, while per-frame effects are provoked with frames(). The last test loads the
 * shipped scene to check how its two furniture rows start out.
 */
#include <gtest/gtest.h>

#include "core/Stats.h"
#include "economy/sleep.h"
#include "support/scene_fixture.h"

namespace {

// The chip's button and captions, the two furniture places; no status step.
constexpr const char* kSleepScene = R"({"objects": [{"name": "Schlafen", "children": [
    {"name": "Chip", "kind": "button"}, {"name": "ChipGekauft", "shown": false}, {"name": "ChipKauf"},
    {"name": "Matratze", "kind": "button", "pressable": false}, {"name": "MatratzeNicht"}, {"name": "MatratzeKauf", "shown": false},
    {"name": "Bett", "kind": "button", "pressable": false}, {"name": "BettNicht"}, {"name": "BettKauf", "shown": false}
  ],
  "components": [{"type": "sleep", "fields": {
    "EnergychipKnopf": "Schlafen/Chip", "ChipGekauftTEXT": "Schlafen/ChipGekauft", "ChipKaufText": "Schlafen/ChipKauf",
    "LuftmatrazeKnopf": "Schlafen/Matratze", "LuftmatrazenichtTEXT": "Schlafen/MatratzeNicht",
    "LuftmatrazeKaufText": "Schlafen/MatratzeKauf",
    "BettKnopf": "Schlafen/Bett", "BettnichthabenTEXT": "Schlafen/BettNicht", "BettKaufText": "Schlafen/BettKauf"}}]}]})";

class SleepingPlaces : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        load(kSleepScene);
        // Set after loading, so the tests start from these numbers whatever the load does to the
        // vitals.
        Stats::MomentanesHunger = 10;
        Stats::MomentaneEnergy = 0;
    }
    // The word class is needed where a function called sleep is visible too, as POSIX declares in
    // unistd.h: the function would hide the type's plain name. In sleep::Unlimitedsleep it can be
    // left out, since lookup before :: ignores functions.
    class sleep& places() { return the<class sleep>(); }
};

TEST_F(SleepingPlaces, EnergyChipRaisesTheCeilingClosesItsButtonAndTopsUpNinetyNineAFrame) {
    Stats::Geld = 100'000;
    places().Energychipsonde();
    EXPECT_EQ(Stats::Geld, 0);
    // The ceiling grows from 100 to 100,000,099, and the same amount is added to the current
    // energy, which was 0.
    EXPECT_EQ(Stats::MaxEnergy, 100 + 99'999'999);
    EXPECT_EQ(Stats::MomentaneEnergy, 99'999'999);
    EXPECT_TRUE(sleep::Unlimitedsleep);
    EXPECT_FALSE(button("Schlafen/Chip").pressable());
    EXPECT_TRUE(object("Schlafen/ChipGekauft").shown());
    EXPECT_FALSE(object("Schlafen/ChipKauf").shown());

    // Emptied again to separate the per-frame top-up from the purchase: one frame gives 99, two
    // more give 297.
    Stats::MomentaneEnergy = 0;
    frames(1);
    EXPECT_EQ(Stats::MomentaneEnergy, 99);
    frames(2);
    EXPECT_EQ(Stats::MomentaneEnergy, 3 * 99);
}

// The counterpart to the test above: without the purchase, five frames leave energy at 0.
TEST_F(SleepingPlaces, NoEnergyIsAddedPerFrameWithoutTheChip) {
    frames(5);
    EXPECT_EQ(Stats::MomentaneEnergy, 0);
}

// Calls the methods themselves, not the buttons, so the two furniture places can be measured
// although this scene starts with their buttons closed.
TEST_F(SleepingPlaces, FreePlacesWorkWithoutCash) {
    struct Row {
        const char* name;
        void (sleep::*place)();
        int hunger, energy;
    };
    const Row rows[] = {
        {"Boden", &sleep::Boden, -20, 30},
        {"Luftmatraze", &sleep::Luftmatraze, -15, 40},
        {"Bett", &sleep::Bett, -10, 60},
    };
    for (const Row& row : rows) {
        Stats::Geld = 0;
        // Reset per row, since the places add to what is there. The first row ends at hunger 10 -
        // 20 = -10: the operation doesn't stop at zero.
        Stats::MomentanesHunger = 10;
        Stats::MomentaneEnergy = 0;
        (places().*row.place)();
        EXPECT_EQ(Stats::Geld, 0) << row.name;
        EXPECT_EQ(Stats::MomentanesHunger, 10 + row.hunger) << row.name;
        EXPECT_EQ(Stats::MomentaneEnergy, row.energy) << row.name;
    }
}

TEST_F(SleepingPlaces, FurnitureButtonsStayClosedWithoutTheFurnitureAndOpenWithIt) {
    // Several frames, to show that the per-frame step leaves both places closed while neither flag
    // is set.
    frames(3);
    EXPECT_FALSE(button("Schlafen/Matratze").pressable());
    EXPECT_TRUE(object("Schlafen/MatratzeNicht").shown());
    EXPECT_FALSE(button("Schlafen/Bett").pressable());
    EXPECT_TRUE(object("Schlafen/BettNicht").shown());

    // The flags are set one after the other, so a step that opened both places on a single flag
    // would be caught.
    Stats::Luftmatraze = true;
    frames(1);
    EXPECT_TRUE(button("Schlafen/Matratze").pressable());
    EXPECT_FALSE(object("Schlafen/MatratzeNicht").shown());
    EXPECT_TRUE(object("Schlafen/MatratzeKauf").shown());
    EXPECT_FALSE(button("Schlafen/Bett").pressable()) << "each place has its own flag";

    Stats::Bett = true;
    frames(1);
    EXPECT_TRUE(button("Schlafen/Bett").pressable());
    EXPECT_FALSE(object("Schlafen/BettNicht").shown());
    EXPECT_TRUE(object("Schlafen/BettKauf").shown());
}

using ShippedSleepScreen = testing_support::SceneFixture;

// No frames are run here, so the checks see the rows as loading the shipped scene leaves them.
TEST_F(ShippedSleepScreen, AirMattressAndBedStartClosedWithTheirNotices) {
    loadGameScene();
    for (const char* place : {"Canvas/Schlafen/Luftmatraze", "Canvas/Schlafen/Bett"}) {
        EXPECT_FALSE(button(place).pressable()) << place;
    }
    EXPECT_TRUE(object("Canvas/Schlafen/Luftmatraze/LuftmatrazeNichtText").shown());
    EXPECT_FALSE(object("Canvas/Schlafen/Luftmatraze/LuftmatrazeKaufText").shown());
    EXPECT_TRUE(object("Canvas/Schlafen/Bett/BettNichtHabenText").shown());
    EXPECT_FALSE(object("Canvas/Schlafen/Bett/BettKaufText").shown());
}

}  // namespace
