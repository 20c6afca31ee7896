/*
 * Checks the food shop's operations and the opening of its noodles button on a small JSON scene.
 * Purchases are called directly on the component and judged by the static Stats fields for cash,
 * hunger and energy. The lasting item is also judged by its button and captions. What depends on
 * owning a house is updated per frame, so that test runs frames after changing the flag.
 */
#include <gtest/gtest.h>

#include "core/Stats.h"
#include "economy/Essenshop.h"
#include "support/scene_fixture.h"

namespace {

constexpr const char* kShopScene = R"({"objects": [{"name": "Shop", "children": [
    {"name": "Sonde", "kind": "button"}, {"name": "SondeGekauft", "shown": false}, {"name": "SondeKauf"},
    {"name": "Nudeln", "kind": "button", "pressable": false}, {"name": "Haus"}, {"name": "NudelnKauf", "shown": false}
  ],
  "components": [{"type": "Essenshop", "fields": {
    "SondenKnopf": "Shop/Sonde", "SondenGekauftTEXT": "Shop/SondeGekauft", "SondenKaufText": "Shop/SondeKauf",
    "NudelnKnopf": "Shop/Nudeln", "HAUSKAUFENTEXT": "Shop/Haus", "NudelnKaufText": "Shop/NudelnKauf"}}]}]})";

class FoodShop : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        load(kShopScene);
        // Both vitals start at zero so that the free item's plain changes, 5 and -5, can be read
        // off directly.
        Stats::MomentanesHunger = 0;
        Stats::MomentaneEnergy = 0;
    }
};

TEST_F(FoodShop, EachItemRefusesBelowItsPriceAndAppliesAllAtIt) {
    struct Row {
        const char* name;
        // A member pointer lets one loop drive every purchase on the same shop.
        void (Essenshop::*buy)();
        std::int64_t price;
        int hunger, energy;
    };
    const Row rows[] = {
        {"Apfel", &Essenshop::Apfel, 1, 5, -1},
        {"Doner", &Essenshop::Doner, 4, 10, 0},
        {"Nudeln", &Essenshop::Nudeln, 3, 10, 0},
        {"Dreigange", &Essenshop::Dreigange, 20, 40, 0},
        {"Neungang", &Essenshop::Neungang, 99, 99, 0},
        {"Magensonde", &Essenshop::Magensonde, 420'000, 12'000, 0},
    };
    Essenshop& shop = the<Essenshop>();
    // Two calls per row: one cash unit short, then the exact price. For the first row, cash 0
    // leaves hunger at 10; cash 1 gives cash 0, hunger 15 and energy 9.
    for (const Row& row : rows) {
        Stats::Geld = row.price - 1;
        // Reset for each row, because the purchases before it have already changed the vitals.
        Stats::MomentanesHunger = 10;
        Stats::MomentaneEnergy = 10;
        (shop.*row.buy)();
        EXPECT_EQ(Stats::Geld, row.price - 1) << row.name;
        EXPECT_EQ(Stats::MomentanesHunger, 10) << row.name;
        Stats::Geld = row.price;
        (shop.*row.buy)();
        EXPECT_EQ(Stats::Geld, 0) << row.name;
        EXPECT_EQ(Stats::MomentanesHunger, 10 + row.hunger) << row.name;
        EXPECT_EQ(Stats::MomentaneEnergy, 10 + row.energy) << row.name;
    }
}

TEST_F(FoodShop, RubbishIsFreeAndWorksEvenWithoutEnergyOrCash) {
    Stats::Geld = 0;
    the<Essenshop>().Muell();
    EXPECT_EQ(Stats::Geld, 0);
    EXPECT_EQ(Stats::MomentanesHunger, 5);
    EXPECT_EQ(Stats::MomentaneEnergy, -5);
    Stats::Geld = -3;  // even a negative cash
    the<Essenshop>().Muell();
    EXPECT_EQ(Stats::MomentanesHunger, 10);
}

TEST_F(FoodShop, StomachTubeRaisesTheCeilingForGoodAndClosesItsButton) {
    Stats::Geld = 420'000;
    the<Essenshop>().Magensonde();
    // The ceiling rises by 9,999 to 10,099, while the same purchase adds 12,000 to hunger itself.
    EXPECT_EQ(Stats::MaxHunger, 100 + 9'999);
    EXPECT_TRUE(Essenshop::Unlimitedhunger);
    EXPECT_FALSE(button("Shop/Sonde").pressable());
    EXPECT_TRUE(object("Shop/SondeGekauft").shown());
    EXPECT_FALSE(object("Shop/SondeKauf").shown());
}

TEST_F(FoodShop, NoodlesButtonOpensOnlyForHouseOwners) {
    // The scene starts with the button closed; three frames show that the per-frame step keeps it
    // so while the flag is unset.
    frames(3);
    EXPECT_FALSE(button("Shop/Nudeln").pressable());
    EXPECT_TRUE(object("Shop/Haus").shown());
    Stats::Haus = true;
    // The flag alone changes nothing on screen; the next frame opens the button and swaps the
    // captions.
    frames(1);
    EXPECT_TRUE(button("Shop/Nudeln").pressable());
    EXPECT_FALSE(object("Shop/Haus").shown());
    EXPECT_TRUE(object("Shop/NudelnKauf").shown());
}

}  // namespace
