/*
 * Checks the tower: buying floors, the income they pay, and naming it. The tests write the floor
 * count and cash straight into static state, then step a frame so that captions and labels catch
 * up before they are read. Purchases and naming take effect at the press itself, without a frame
 * in between. The naming tests build on the same fixture and add the typing and confirming steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bank/TowerBuild.h"
#include "core/Stats.h"
#include "support/scene_fixture.h"

namespace {

const std::string kScreen = "Canvas/Turm";
const std::string kBuy = kScreen + "/Etagenkaufknopf";
constexpr int kFramesPerPayment = 60 * 60 + 1;  // the wait plus the frame that re-arms

class Tower : public testing_support::SceneFixture {
protected:
    void SetUp() override { loadGameScene(); }
    void open() {
        object(kScreen).show();
        frames(1);
    }
    bool captionShown(int band) { return object(kBuy + "/Etagekaufentext" + std::to_string(band)).shown(); }
    bool maxCaptionShown() { return object(kBuy + "/EtagekaufenMAXTEXT").shown(); }
};

// Each row tries the purchase twice, one short of the price and then with exactly the price, which
// must leave 0. At 20 floors the second caption is already up while the next floor still costs
// 1,000,000; the price rises at 21.
TEST_F(Tower, FloorsByPriceBandAndCaptionBand) {
    struct Row {
        std::int32_t floors;
        int caption;  // 1 to 5
        std::int64_t price;
        const char* logLine;  // empty: none
    };
    // The caption bands run a floor ahead of the price bands.
    const Row rows[] = {
        {0, 1, 1'000'000, "ApfelEtage"},   {19, 1, 1'000'000, "ApfelEtage"},   {20, 2, 1'000'000, "ApfelEtage"},
        {21, 2, 1'500'000, "ApfelEtage22"}, {40, 3, 1'500'000, "ApfelEtage22"}, {41, 3, 2'000'000, ""},
        {60, 4, 2'000'000, ""},             {61, 4, 2'500'000, ""},             {80, 5, 2'500'000, ""},
        {81, 5, 3'000'000, ""},             {99, 5, 3'000'000, ""},
    };
    open();
    for (const Row& row : rows) {
        TowerBuild::Etagenanzahl = row.floors;
        Stats::Geld = row.price - 1;
        frames(1);
        for (int band = 1; band <= 5; ++band) EXPECT_EQ(captionShown(band), band == row.caption) << row.floors << " floors, caption " << band;
        EXPECT_FALSE(maxCaptionShown()) << row.floors;
        // Drops what was logged so far, so that the later takeNew holds just the lines of the two
        // presses. The refused press must therefore log nothing either.
        log->takeNew();

        press(kBuy);
        EXPECT_EQ(TowerBuild::Etagenanzahl, row.floors) << "sold below the price at " << row.floors;
        Stats::Geld = row.price;
        press(kBuy);
        EXPECT_EQ(Stats::Geld, 0) << row.floors;
        EXPECT_EQ(TowerBuild::Etagenanzahl, row.floors + 1) << row.floors;
        const auto lines = log->takeNew();
        if (*row.logLine) EXPECT_EQ(lines, (std::vector<platform::LogLine>{{platform::LogLevel::info, row.logLine}})) << row.floors;
        else EXPECT_TRUE(lines.empty()) << row.floors;

        frames(1);
        EXPECT_EQ(label(kScreen + "/Etagenanzahltext").text(), std::to_string(row.floors + 1));
        // Income is 40,000 per floor, so the first purchase shows "40000 €".
        EXPECT_EQ(label(kScreen + "/Verdienstzahltext").text(), std::to_string((row.floors + 1) * 40'000) + " €");
    }
}

TEST_F(Tower, HundredFloorsCloseTheButtonAndOnlyADirectCallSellsThe101st) {
    TowerBuild::Etagenanzahl = 100;
    open();
    EXPECT_FALSE(button(kBuy).pressable());
    EXPECT_TRUE(maxCaptionShown());
    for (int band = 1; band <= 5; ++band) EXPECT_FALSE(captionShown(band)) << band;

    // Enough for two floors at 3,000,000, so the second call is refused because of the floor count
    // and not for lack of cash.
    Stats::Geld = 6'000'000;
    the<TowerBuild>().Kaufen();
    EXPECT_EQ(TowerBuild::Etagenanzahl, 101);
    EXPECT_EQ(Stats::Geld, 3'000'000);
    the<TowerBuild>().Kaufen();
    EXPECT_EQ(TowerBuild::Etagenanzahl, 101);
    EXPECT_EQ(Stats::Geld, 3'000'000);
    frames(1);
    EXPECT_TRUE(maxCaptionShown());
    EXPECT_EQ(label(kScreen + "/Verdienstzahltext").text(), "4040000 €");
}

TEST_F(Tower, TenIncomePaymentsWhileTheTowerScreenIsHidden) {
    TowerBuild::Etagenanzahl = 5;
    Stats::Geld = 0;
    int payments = 0;
    // Steps single frames and counts the changes in cash, because the total alone would not reveal
    // two payments falling together. Ten rounds of 3,601 frames at 5 * 40,000 each make 2,000,000.
    for (int frame = 0; frame < 10 * kFramesPerPayment; ++frame) {
        const std::int64_t before = Stats::Geld;
        frames(1);
        if (Stats::Geld != before) ++payments;
    }
    EXPECT_FALSE(object(kScreen).shown());
    EXPECT_EQ(payments, 10);
    EXPECT_EQ(Stats::Geld, 10 * 5 * 40'000);
}

class TowerName : public Tower {
protected:
    // Types as the player does, then confirms.
    void name(const std::string& typed) {
        open();
        input(kScreen + "/Textfeld/Nameeingabe").type(typed);
        press(kScreen + "/CheckKnopf");
    }
    // Confirming swaps the input field and its button for the final name label. The checks read
    // both the static state and the screen, so a name stored but not shown fails too.
    void expectNamed(const std::string& expected) {
        EXPECT_TRUE(TowerBuild::Namehaben);
        EXPECT_EQ(TowerBuild::Name, expected);
        EXPECT_FALSE(object(kScreen + "/CheckKnopf").shown());
        EXPECT_FALSE(object(kScreen + "/Textfeld").shown());
        EXPECT_FALSE(object(kScreen + "/Nametext").shown());
        EXPECT_TRUE(object(kScreen + "/Entgültigername").shown());
        EXPECT_EQ(label(kScreen + "/Entgültigername").text(), expected);
    }
};

TEST_F(TowerName, TakesNonAsciiLetters) {
    name("Größter Turm – Ærø ☃");
    expectNamed("Größter Turm – Ærø ☃");
    // A frame later the component has updated again, and the name must have survived that.
    frames(1);
    expectNamed("Größter Turm – Ærø ☃");
}

// The name is not validated: confirming an empty field stores an empty name, not none.
TEST_F(TowerName, AcceptsAnEmptyName) {
    name("");
    expectNamed("");
}

TEST_F(TowerName, StopsAtThirtyFiveCharactersNotBytes) {
    // The component sets the limit every frame, whatever the scene starts with.
    input(kScreen + "/Textfeld/Nameeingabe").setCharacterLimit(0);
    // The letter takes two bytes in UTF-8, so 35 of them are 70 bytes; a limit counted in bytes
    // would keep 17 letters.
    std::string forty, thirtyFive;
    for (int i = 0; i < 40; ++i) forty += "ä";
    for (int i = 0; i < 35; ++i) thirtyFive += "ä";
    // Opening the screen inside name runs the frame that sets the limit back to 35 before any
    // typing happens.
    name(forty);
    EXPECT_EQ(input(kScreen + "/Textfeld/Nameeingabe").characterLimit(), 35);
    expectNamed(thirtyFive);
}

}  // namespace
