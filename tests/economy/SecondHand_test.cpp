/*
 * Buys vehicles at the dealer in several orders and checks that the map follows ownership. A table
 * ties each button to its price, its static ownership flag and its map part, and the tests go
 * through it by index. Purchases, flags set directly and the map's own entries are each tried,
 * with a frame run wherever the map has to catch up with the flags.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Stats.h"
#include "economy/SecondHand.h"
#include "support/scene_fixture.h"

namespace {

// owned points at the game's own static flag, so reading or writing through the table acts on the
// live state, not on a copy.
struct Vehicle {
    const char* name;  // the button under Canvas/Haendler
    std::int64_t price;
    bool* owned;
    // Covers the map while the vehicle is not owned: shown before the purchase, hidden after it.
    const char* mapPart;
};

const std::array<Vehicle, 6> kVehicles = {{
    {"Fahrad", 500, &SecondHand::Fahrad, "Canvas/Karte/Kartenteil1"},
    {"Toyota", 15'000, &SecondHand::Toyotaa, "Canvas/Karte/Kartenteil2"},
    {"BWM", 100'000, &SecondHand::BWMa, "Canvas/Karte/Kartenteil3"},
    {"Teslor", 800'000, &SecondHand::Teslora, "Canvas/Karte/Kartenteil4"},
    {"Apache", 15'000'000, &SecondHand::Apachea, "Canvas/Karte/Kartenteil5"},
    {"Teleporter", 1'000'000'000, &SecondHand::Teleportera, "Canvas/Karte/Kartenteil6"},
}};
// Positions in kVehicles; reordering the table means changing these and the index lists of the
// Orders suite too.
constexpr std::size_t kBicycle = 0, kBwm = 2;

class Dealer : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        loadGameScene();
        object("Canvas/Haendler").show();
    }
    // The map shows exactly what the owned vehicles open.
    void expectMapFor(const std::vector<bool>& owned, const std::string& when) {
        for (std::size_t i = 0; i < kVehicles.size(); ++i)
            EXPECT_EQ(object(kVehicles[i].mapPart).shown(), !owned[i]) << kVehicles[i].mapPart << " " << when;
        EXPECT_EQ(object("Canvas/Karte/Bank").shown(), owned[kBicycle]) << "Bank " << when;
        EXPECT_EQ(object("Canvas/Karte/TowerBuild").shown(), owned[kBwm]) << "TowerBuild " << when;
    }
};

// The parameter lists indices into kVehicles in the order of purchase; vehicles left out stay
// unowned and their map parts must stay shown.
class BuyingOrder : public Dealer, public ::testing::WithParamInterface<std::vector<std::size_t>> {};

// A purchase switches the dealer's captions at once; the map follows in the next frame.
TEST_P(BuyingOrder, EachVehicleOpensItsMapPartInTheFrameAfterItsPurchase) {
    frames(1);
    std::vector<bool> owned(kVehicles.size(), false);
    expectMapFor(owned, "at start");
    for (std::size_t index : GetParam()) {
        const Vehicle& vehicle = kVehicles[index];
        // Exactly the price, so a purchase must succeed with nothing to spare and leave 0.
        Stats::Geld = vehicle.price;
        press(std::string("Canvas/Haendler/") + vehicle.name);
        EXPECT_TRUE(*vehicle.owned) << vehicle.name;
        EXPECT_EQ(Stats::Geld, 0) << vehicle.name;
        // owned still lacks this vehicle here, so the old map is expected; setting the entry
        // before this check would demand the change a frame too early.
        expectMapFor(owned, std::string("right after buying the ") + vehicle.name);
        owned[index] = true;
        frames(1);
        expectMapFor(owned, std::string("the frame after buying the ") + vehicle.name);
    }
}

// Partial and mixed orders show that no vehicle needs another first: with {2, 0} TowerBuild
// appears after the first purchase while Bank stays hidden until the second.
INSTANTIATE_TEST_SUITE_P(Orders, BuyingOrder,
                         ::testing::Values(std::vector<std::size_t>{0, 1, 2, 3, 4, 5}, std::vector<std::size_t>{5, 4, 3, 2, 1, 0},
                                           std::vector<std::size_t>{5}, std::vector<std::size_t>{2, 0},
                                           std::vector<std::size_t>{3, 2, 5}));

TEST_F(Dealer, RestoredFlagsShowTheSameMapFromTheFirstFrame) {
    // Sets the flags without any press, so the captions and the map must come from the flags
    // alone.
    for (const Vehicle& vehicle : kVehicles) *vehicle.owned = true;
    frames(1);
    expectMapFor(std::vector<bool>(kVehicles.size(), true), "after one frame");
    for (const Vehicle& vehicle : kVehicles) {
        const std::string at = std::string("Canvas/Haendler/") + vehicle.name;
        EXPECT_FALSE(button(at).pressable()) << at;
        EXPECT_TRUE(object(at + "/" + vehicle.name + "GekauftText").shown()) << at;
        EXPECT_FALSE(object(at + "/" + vehicle.name + "KaufText").shown()) << at;
    }
}

// The entries shown by the bicycle and the BWM lead from the map to their screens.
TEST_F(Dealer, BankAndTowerEntriesLeadFromTheMapToTheirScreens) {
    struct Row {
        const char* entry;
        const char* screen;
    };
    SecondHand::Fahrad = true;
    SecondHand::BWMa = true;
    frames(1);
    for (const Row row : {Row{"Canvas/Karte/Bank", "Canvas/Bankscreen"}, Row{"Canvas/Karte/TowerBuild", "Canvas/Turm"}}) {
        // The previous entry's press hid the map, so it is shown again; hiding the target first
        // makes sure that the press is what shows it.
        object("Canvas/Karte").show();
        object(row.screen).hide();
        press(row.entry);
        EXPECT_FALSE(object("Canvas/Karte").shown()) << row.entry;
        EXPECT_TRUE(object(row.screen).shown()) << row.entry;
    }
}

}  // namespace
