/*
 * Presses the priced rows of the shipped game scene and checks that a purchase is all or nothing.
 * Two tables give the expected outcomes, one for prices and effects, one for buttons and captions.
 * Unlike a direct call to a component, a press also covers the scene's wiring from button path to
 * operation. Cash, vitals and vehicle flags are static, so the loops set cash before the presses
 * and the first test resets the vitals for each row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/Stats.h"
#include "economy/SecondHand.h"
#include "economy/apotehke.h"
#include "economy/sleep.h"
#include "support/scene_fixture.h"

namespace {

// One row of expected results. The life, hunger and energy values are changes, not totals, and may
// be negative; a row without a vehicle has a null owned pointer.
struct PricedItem {
    const char* button;  // in the shipped scene
    std::int64_t price;
    int life, hunger, energy;
    bool* owned;  // the vehicle flag a purchase sets, if any
};

// Every priced item of the pharmacy, the sleeping places and the dealer.
const PricedItem kPricedItems[] = {
    {"Canvas/Apotheke/Asperin", 55, 5, 0, 0, nullptr},
    {"Canvas/Apotheke/Hustensaft", 100, 8, 0, 1, nullptr},
    {"Canvas/Apotheke/Arztpraxis", 180, 20, 0, 0, nullptr},
    {"Canvas/Apotheke/Krankenhaus", 400, 55, 0, 5, nullptr},
    {"Canvas/Apotheke/FirstMedic", 1'000, 120, 10, 20, nullptr},
    {"Canvas/Apotheke/ObjApfel", 5'000'000, 9'999'999, 0, 0, nullptr},
    {"Canvas/Schlafen/Zeitungs", 5, 0, -20, 35, nullptr},
    {"Canvas/Schlafen/Hobounterschlupf", 20, 0, -15, 40, nullptr},
    {"Canvas/Schlafen/Schlafkapsel", 2'000, 0, -5, 70, nullptr},
    {"Canvas/Schlafen/Energytablette", 500, 0, -40, 100, nullptr},
    {"Canvas/Schlafen/Energychip", 100'000, 0, 0, 99'999'999, nullptr},
    {"Canvas/Haendler/Fahrad", 500, 0, 0, 0, &SecondHand::Fahrad},
    {"Canvas/Haendler/Toyota", 15'000, 0, 0, 0, &SecondHand::Toyotaa},
    {"Canvas/Haendler/BWM", 100'000, 0, 0, 0, &SecondHand::BWMa},
    {"Canvas/Haendler/Teslor", 800'000, 0, 0, 0, &SecondHand::Teslora},
    {"Canvas/Haendler/Apache", 15'000'000, 0, 0, 0, &SecondHand::Apachea},
    {"Canvas/Haendler/Teleporter", 1'000'000'000, 0, 0, 0, &SecondHand::Teleportera},
};

using PricedItems = testing_support::SceneFixture;

// No frames run, so no status step trims the vitals between presses.
TEST_F(PricedItems, EachRefusesAtPriceMinusOneAndAppliesAllChangesAtThePrice) {
    loadGameScene();
    // The three screens are shown together, so the loop can go through the table without switching
    // between them.
    for (const char* screen : {"Canvas/Apotheke", "Canvas/Schlafen", "Canvas/Haendler"}) object(screen).show();
    for (const PricedItem& item : kPricedItems) {
        // Starting at 50 leaves room for the largest drop in the table, -40, and keeps an unwanted
        // change visible in either direction.
        Stats::MomentanesLeben = 50;
        Stats::MomentanesHunger = 50;
        Stats::MomentaneEnergy = 50;
        // The refused press comes first: a lasting item or vehicle closes its button once bought,
        // so the order can't be turned round.
        Stats::Geld = item.price - 1;
        press(item.button);
        EXPECT_EQ(Stats::Geld, item.price - 1) << item.button;
        EXPECT_EQ(Stats::MomentanesLeben, 50) << item.button;
        EXPECT_EQ(Stats::MomentanesHunger, 50) << item.button;
        EXPECT_EQ(Stats::MomentaneEnergy, 50) << item.button;
        // The flag is read only where the row has one; it must still be false after the refused
        // press.
        if (item.owned) {
            EXPECT_FALSE(*item.owned) << item.button;
        }

        Stats::Geld = item.price;
        press(item.button);
        // Paying with the exact price must leave nothing. The second row, for instance, goes from
        // cash 100 to 0, life 50 to 58 and energy 50 to 51, with hunger unchanged.
        EXPECT_EQ(Stats::Geld, 0) << item.button;
        EXPECT_EQ(Stats::MomentanesLeben, 50 + item.life) << item.button;
        EXPECT_EQ(Stats::MomentanesHunger, 50 + item.hunger) << item.button;
        EXPECT_EQ(Stats::MomentaneEnergy, 50 + item.energy) << item.button;
        if (item.owned) {
            EXPECT_TRUE(*item.owned) << item.button;
        }
    }
}

// Lasting items and vehicles close their button and switch their captions at once.
TEST_F(PricedItems, LastingItemsAndVehiclesCloseTheirButtonAndSwitchCaptionsAtThePurchase) {
    struct Row {
        const char* button;
        std::int64_t price;
        // Caption names are relative to the button, since the captions are its children in the
        // scene.
        const char* boughtCaption;
        const char* purchaseCaption;
    };
    const Row rows[] = {
        {"Canvas/Apotheke/ObjApfel", 5'000'000, "ApfelGekauftText", "ApfelKaufText"},
        {"Canvas/Schlafen/Energychip", 100'000, "ChipGekauftText", "ChipKaufText"},
        {"Canvas/Haendler/Fahrad", 500, "FahradGekauftText", "FahradKaufText"},
        {"Canvas/Haendler/Teleporter", 1'000'000'000, "TeleporterGekauftText", "TeleporterKaufText"},
    };
    loadGameScene();
    for (const char* screen : {"Canvas/Apotheke", "Canvas/Schlafen", "Canvas/Haendler"}) object(screen).show();
    for (const Row& row : rows) {
        const std::string at = row.button;
        // Checked before the purchase, so that the later check proves a switch and not a caption
        // that was shown from the start.
        EXPECT_FALSE(object(at + "/" + row.boughtCaption).shown()) << at;
        Stats::Geld = row.price;
        press(at);
        // No frame runs between the press and these checks, so the purchase itself has to close
        // the button and swap the captions.
        EXPECT_FALSE(button(at).pressable()) << at;
        EXPECT_TRUE(object(at + "/" + row.boughtCaption).shown()) << at;
        EXPECT_FALSE(object(at + "/" + row.purchaseCaption).shown()) << at;
    }
}

}  // namespace
