#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bank/Bankauszahlen.h"
#include "bank/Bankeinzahlen.h"
#include "bank/Bankupgrade.h"
#include "core/Stats.h"
#include "support/scene_fixture.h"

namespace {

const std::string kScreen = "Canvas/Bankscreen";
const std::string kDepositSlider = kScreen + "/Einzahlenslider";
const std::string kWithdrawSlider = kScreen + "/Auszahlenslider";
const std::string kDeposit = kScreen + "/Einzahlen";
const std::string kWithdraw = kScreen + "/Auszahlen";

class Bank : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        loadGameScene();
        object(kScreen).show();
    }

    // Sets the cash and balance, lets the sliders take their new maxima, then
    // puts a slider at value and lets the amounts follow.
    void prepare(std::int64_t cash, std::int64_t balance, const std::string& slider, float value) {
        Stats::Geld = cash;
        Stats::BankGeld = balance;
        frames(1);
        this->slider(slider).setValue(value);
        frames(1);
    }
    int bankErrors() const { return loggedCount(platform::LogLevel::error, "Bank"); }
};

TEST_F(Bank, DepositStopsAtTheCapOfOneMillion) {
    struct Row {
        std::int64_t balance;
        float amount;
        bool accepted;
    };
    const Row rows[] = {
        {900'000, 100'000, true},
        {900'000, 100'001, false},
        {1'000'000, 0, true},    // reaching the cap is allowed; nothing moves
        {1'000'001, 0, false},   // above the cap after interest even 0 is refused
    };
    for (const Row& row : rows) {
        prepare(200'000, row.balance, kDepositSlider, row.amount);
        const int errorsBefore = bankErrors();
        press(kDeposit);
        const auto amount = static_cast<std::int64_t>(row.amount);
        EXPECT_EQ(Stats::BankGeld, row.accepted ? row.balance + amount : row.balance) << row.balance << " + " << amount;
        EXPECT_EQ(Stats::Geld, row.accepted ? 200'000 - amount : 200'000) << row.balance << " + " << amount;
        EXPECT_EQ(bankErrors(), errorsBefore + (row.accepted ? 0 : 1)) << row.balance << " + " << amount;
    }
}

TEST_F(Bank, SliderAmountsRoundToTheNearestWithHalvesToEven) {
    struct Row {
        float value;
        std::int64_t amount;
        const char* text;
    };
    const Row rows[] = {{2.5f, 2, "2€"}, {3.5f, 4, "4€"}, {0.5f, 0, "0€"}, {2.49f, 2, "2€"}, {2.51f, 3, "3€"}};
    for (const Row& row : rows) {
        prepare(10, 10, kDepositSlider, row.value);
        slider(kWithdrawSlider).setValue(row.value);
        frames(1);
        EXPECT_EQ(the<Bankeinzahlen>().Einzahlungsbetrag, row.amount) << row.value;
        EXPECT_EQ(label(kScreen + "/Einzahlungstext").text(), row.text) << row.value;
        EXPECT_EQ(the<Bankauszahlen>().Auszahlungsbetrag, row.amount) << row.value;
        EXPECT_EQ(label(kScreen + "/Auszahlungstext").text(), row.text) << row.value;
    }
}

TEST_F(Bank, WithdrawingTheWholeBalanceLeavesTheSliderMaximumAtZero) {
    prepare(0, 5'000, kWithdrawSlider, 5'000);
    press(kWithdraw);
    EXPECT_EQ(Stats::BankGeld, 0);
    EXPECT_EQ(Stats::Geld, 5'000);
    frames(1);
    EXPECT_EQ(slider(kWithdrawSlider).maximum(), 0.0f);
    EXPECT_EQ(slider(kWithdrawSlider).value(), 0.0f);
}

// The amount is a frame behind the slider's maximum, so a second press before
// the slider catches up would move the first amount again.
TEST_F(Bank, APressWithAStaleAmountNeverMovesMoreThanIsThere) {
    prepare(0, 5'000, kWithdrawSlider, 5'000);
    press(kWithdraw);
    press(kWithdraw);
    frames(1);  // this frame still reads the old slider value
    press(kWithdraw);
    EXPECT_EQ(Stats::BankGeld, 0);
    EXPECT_EQ(Stats::Geld, 5'000);

    prepare(5'000, 0, kDepositSlider, 5'000);
    press(kDeposit);
    press(kDeposit);
    frames(1);
    press(kDeposit);
    EXPECT_EQ(Stats::Geld, 0);
    EXPECT_EQ(Stats::BankGeld, 5'000);
}

class BankUpgrades : public Bank {
protected:
    // Lock, button and the two captions of one upgrade, in the unlocked or the locked state.
    void expectUnlocked(const std::string& group, bool unlocked) {
        const std::string base = kScreen + "/" + group;
        EXPECT_EQ(object(base + "/Schloss").shown(), !unlocked) << group;
        EXPECT_EQ(button(base + "/Knopf").pressable(), unlocked) << group;
        EXPECT_EQ(object(base + "/Knopf/TextGesperrt").shown(), !unlocked) << group;
        EXPECT_EQ(object(base + "/Knopf/TextUpgrade").shown(), unlocked) << group;
    }
    void balance(std::int64_t amount) {
        Stats::BankGeld = amount;
        frames(1);
    }
};

TEST_F(BankUpgrades, PremiumUnlocksAtTenThousandWellBelowItsPrice) {
    balance(9'999);
    expectUnlocked("Premium", false);
    balance(10'000);
    expectUnlocked("Premium", true);
    for (std::int64_t shortOfPrice : {10'000, 299'999}) {
        balance(shortOfPrice);
        press(kScreen + "/Premium/Knopf");
        EXPECT_EQ(Stats::BankGeld, shortOfPrice);
        EXPECT_EQ(Stats::BankLevel, 0);
    }
    balance(300'000);
    press(kScreen + "/Premium/Knopf");
    EXPECT_EQ(Stats::BankGeld, 0);
    EXPECT_EQ(Stats::BankLevel, 1);
    EXPECT_TRUE(Bankupgrade::Premiumupgradate);
    frames(1);
    EXPECT_FALSE(object(kScreen + "/Premium").shown());
    EXPECT_TRUE(object(kScreen + "/Delux").shown());
    expectUnlocked("Delux", false);
}

TEST_F(BankUpgrades, DeluxUnlocksAtOneMillionWellBelowItsPrice) {
    Bankupgrade::Premiumupgradate = true;
    balance(999'999);
    expectUnlocked("Delux", false);
    balance(1'000'000);
    expectUnlocked("Delux", true);
    balance(4'999'999);
    press(kScreen + "/Delux/Knopf");
    EXPECT_EQ(Stats::BankGeld, 4'999'999);
    balance(5'000'000);
    press(kScreen + "/Delux/Knopf");
    EXPECT_EQ(Stats::BankGeld, 0);
    EXPECT_EQ(Stats::BankLevel, 1);  // no save was loaded, which is what rebuilds the tier from the flags
    EXPECT_TRUE(Bankupgrade::Deluxupgradate);
    frames(1);
    EXPECT_FALSE(object(kScreen + "/Delux").shown());
    expectUnlocked("Delux", true);  // a drop below the threshold never locks again
}

TEST_F(BankUpgrades, EachBankAdvertAddsATierFreeOfCharge) {
    Stats::BankGeld = 123;
    Bankupgrade::BankupgradeAD();
    Bankupgrade::BankupgradeAD();
    EXPECT_EQ(Stats::BankLevel, 2);
    EXPECT_TRUE(Bankupgrade::Premiumupgradate);
    EXPECT_FALSE(Bankupgrade::Deluxupgradate);
    EXPECT_EQ(Stats::BankGeld, 123);
    // The table's operation of that name reaches the same grant.
    Bankupgrade& upgrade = the<Bankupgrade>();
    upgrade.type().operation("BankupgradeAD")->invoke(upgrade, "", 0);
    EXPECT_EQ(Stats::BankLevel, 3);
}

// The "account upgrades" heading stands over an offer or not at all: it lives
// inside each offer, so it goes when the last offer is taken.
TEST_F(BankUpgrades, TheUpgradesHeadingNeverStandsOverNothing) {
    auto headingsShown = [&] {
        int shown = 0;
        loop.scene()->forEachObject([&](platform::SceneObject& o) {
            if (o.captionKey == "bank.upgrades" && o.active()) ++shown;
        });
        return shown;
    };
    frames(1);
    EXPECT_EQ(headingsShown(), 1);
    Bankupgrade::Premiumupgradate = true;
    frames(1);
    EXPECT_EQ(headingsShown(), 1);
    EXPECT_TRUE(object(kScreen + "/Delux").active());
    Bankupgrade::Deluxupgradate = true;
    frames(1);
    EXPECT_FALSE(object(kScreen + "/Premium").active());
    EXPECT_FALSE(object(kScreen + "/Delux").active());
    EXPECT_EQ(headingsShown(), 0);
}

TEST_F(Bank, BackLeadsToTheMap) {
    press(kScreen + "/Zurueck");
    EXPECT_FALSE(object(kScreen).shown());
    EXPECT_TRUE(object("Canvas/Karte").shown());
}

}  // namespace
