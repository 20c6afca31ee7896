// The property screen, reached from the map: the air mattress, the bed and the
// house, each bought once for cash. Owning one opens exactly what the player
// record's flag opens: the two sleeping places and the noodles.
#include <gtest/gtest.h>

#include "core/Stats.h"
#include "economy/PropertyDealer.h"
#include "persistence/SaveStore.h"
#include "persistence/save_worker.h"
#include "persistence/savesystem.h"
#include "support/scene_fixture.h"

namespace {

// Root of the paths below; the rows are its children, named after the item.
const std::string kScreen = "Canvas/Immobilien";

class Property : public testing_support::SceneFixture {
protected:
    // Set in the constructor, so the encoding is chosen before any test body loads a scene or
    // touches a save.
    Property() { SaveStore::setEncoding(true); }
    // Goes through the map's own button, so the way to the screen is tested along with the screen.
    void openFromTheMap() {
        object("Canvas/Main").hide();
        object("Canvas/Karte").show();
        press("Canvas/Karte/ZuImmobilien");
        ASSERT_TRUE(object(kScreen).active());
    }
    void show(const std::string& screen) {
        // Hides the other screens first, the wanted one included, and then shows just that one.
        // The frame afterwards lets per-frame steps bring buttons and captions up to date.
        for (const char* other : {"Canvas/Immobilien", "Canvas/Schlafen", "Canvas/Essen", "Canvas/Karte"}) object(other).hide();
        object(screen).show();
        frames(1);
    }
    // The notice and the caption are opposites: closed shows the notice, open shows the caption,
    // and never both.
    void expectOpen(const std::string& knopf, const std::string& notice, const std::string& caption, bool open) {
        EXPECT_EQ(button(knopf).pressable(), open) << knopf;
        EXPECT_EQ(object(notice).shown(), !open) << notice;
        EXPECT_EQ(object(caption).shown(), open) << caption;
    }
};

// Each row goes through closed, refused at one below the price, bought at the price, and open. The
// flag is reached through a pointer, so the same loop can check different static fields.
TEST_F(Property, EachIsBoughtOnceForItsPriceAndOpensWhatItsFlagOpens) {
    struct Row {
        const char* name;
        std::int64_t price;
        bool* flag;
        const char* opens;  // the button that opens, with its notice and caption
        const char* notice;
        const char* caption;
    };
    const Row rows[] = {
        {"Luftmatraze", PropertyDealer::kAirMattressPrice, &Stats::Luftmatraze, "Canvas/Schlafen/Luftmatraze",
         "Canvas/Schlafen/Luftmatraze/LuftmatrazeNichtText", "Canvas/Schlafen/Luftmatraze/LuftmatrazeKaufText"},
        {"Bett", PropertyDealer::kBedPrice, &Stats::Bett, "Canvas/Schlafen/Bett", "Canvas/Schlafen/Bett/BettNichtHabenText",
         "Canvas/Schlafen/Bett/BettKaufText"},
        {"Haus", PropertyDealer::kHousePrice, &Stats::Haus, "Canvas/Essen/Nudeln", "Canvas/Essen/Nudeln/HausKaufenText",
         "Canvas/Essen/Nudeln/NudelnKaufText"},
    };
    loadGameScene();
    frames(1);
    openFromTheMap();
    for (const Row& row : rows) {
        const std::string path = kScreen + "/" + row.name;
        // "Canvas/" takes up indexes 0 to 6, so index 7 is the first letter of the screen's name:
        // 'S' for the sleeping places, 'E' for the food shop.
        show(row.opens[7] == 'S' ? "Canvas/Schlafen" : "Canvas/Essen");
        // The closed state is confirmed before buying; otherwise the final check could pass on a
        // button that was open all along.
        expectOpen(row.opens, row.notice, row.caption, false);

        show(kScreen);
        Stats::Geld = row.price - 1;
        press(path);
        EXPECT_FALSE(*row.flag) << row.name;
        EXPECT_EQ(Stats::Geld, row.price - 1);
        Stats::Geld = row.price;
        press(path);
        EXPECT_TRUE(*row.flag) << row.name;
        EXPECT_EQ(Stats::Geld, 0);
        // Read straight after the press, with no frame in between, so the purchase must close the
        // row itself.
        EXPECT_FALSE(button(path).pressable());
        EXPECT_TRUE(object(path + "/" + row.name + "GekauftText").shown());
        EXPECT_FALSE(object(path + "/" + row.name + "KaufText").shown());

        // Showing the other screen runs the frame in which the newly set flag takes effect there.
        show(row.opens[7] == 'S' ? "Canvas/Schlafen" : "Canvas/Essen");
        expectOpen(row.opens, row.notice, row.caption, true);
    }
}

// The prices the rows show are the prices the operations take.
TEST_F(Property, TheRowsShowThePricesTheyTake) {
    loadGameScene();
    const std::pair<const char*, std::int64_t> rows[] = {{"Luftmatraze", PropertyDealer::kAirMattressPrice},
                                                         {"Bett", PropertyDealer::kBedPrice},
                                                         {"Haus", PropertyDealer::kHousePrice}};
    for (const auto& [name, price] : rows) {
        const auto& row = object(kScreen + "/" + name);
        // An assert rather than an expect, because the next line dereferences the price.
        ASSERT_TRUE(row.price) << name;
        EXPECT_EQ(row.price->amount, price) << name;
        // The displayed amount is an argument of the caption, compared as a number, so the test
        // doesn't depend on the wording or number format of a language.
        const auto& shown = object(kScreen + "/" + name + "/" + name + "KaufText/Preis");
        ASSERT_EQ(shown.captionArgs.size(), 1u);
        EXPECT_EQ(std::get<std::int64_t>(shown.captionArgs[0].value()), price) << name;
    }
}

TEST_F(Property, OwnedThingsAreKeptAndAnOldSaveHasNone) {
    loadGameScene();
    frames(1);
    chooseFirstLanguage();
    Stats::Luftmatraze = true;
    Stats::Haus = true;
    the<savesystem>().Save();
    // The worker must have finished before the files are read back, or the loads could run ahead
    // of the writing.
    persistence::SaveWorker::instance().wait();
    EXPECT_TRUE(SaveStore::Load<bool>("Luftmatraze.txt"));
    EXPECT_FALSE(SaveStore::Load<bool>("Bett.txt"));
    EXPECT_TRUE(SaveStore::Load<bool>("Haus.txt"));

    // Static fields outlive a scene, so they are cleared by hand; only then does a true value
    // after loading prove that it came from the save.
    Stats::Luftmatraze = Stats::Haus = false;  // a new process
    loadGameScene();
    frames(1);
    EXPECT_TRUE(Stats::Luftmatraze);
    EXPECT_FALSE(Stats::Bett);
    EXPECT_TRUE(Stats::Haus);
    show(kScreen);
    EXPECT_FALSE(button(kScreen + "/Luftmatraze").pressable());
    EXPECT_TRUE(button(kScreen + "/Bett").pressable());

    // With the three files gone, the next load must give false for each flag, although two of them
    // were true just before.
    for (const char* key : {"Luftmatraze.txt", "Bett.txt", "Haus.txt"}) std::filesystem::remove(SaveStore::pathOf(key));
    loadGameScene();
    frames(1);
    EXPECT_FALSE(Stats::Luftmatraze || Stats::Bett || Stats::Haus);
}

}  // namespace
