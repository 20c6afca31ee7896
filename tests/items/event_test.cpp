// The hunt for the two hidden heads and its three rewards, on the shipped scene.
#include <string>

#include "core/Stats.h"
#include "items/ClosedBetaEvent.h"
#include "items_fixture.h"

namespace {

// Gives the tests short names for the three collect buttons and their progress labels. Heads are
// found either by pressing them in the scene or by setting the static flags, as a loaded save
// would.
class Event : public items_testing::ItemsScene {
protected:
    static constexpr const char* kFirst = "Canvas/Event/Angebot1/ErsterColllect";
    static constexpr const char* kSecond = "Canvas/Event/Angebot2/ZweiterColllect";
    static constexpr const char* kThird = "Canvas/Event/Angebot3/DritterColllect";

    ClosedBetaEvent& event() { return the<ClosedBetaEvent>(); }
    bool pressable(const char* path) { return button(path).pressable(); }
    // Joins the three labels with blanks so that one comparison covers them all, as in "0/1 Hobo
    // 0/2 Hobo 0/3 Hobo".
    std::string progress() {
        return label("Canvas/Event/Angebot1/Erstertext").text() + " " + label("Canvas/Event/Angebot2/Zweitertext").text() + " " +
               label("Canvas/Event/Angebot3/Drittertext").text();
    }
};

TEST_F(Event, AFreshGameShowsNoHeadsFoundAndOpensNoCollectButton) {
    frames(3);
    EXPECT_EQ(progress(), "0/1 Hobo 0/2 Hobo 0/3 Hobo");
    EXPECT_FALSE(pressable(kFirst));
    EXPECT_FALSE(pressable(kSecond));
    EXPECT_FALSE(pressable(kThird));
    EXPECT_TRUE(object("Canvas/Main/Hobo2").shown());
    EXPECT_TRUE(object("Canvas/Essen/Hobo1").shown());
}

TEST_F(Event, TheSecondHeadFoundFirstOpensTheFirstReward) {
    frames(1);
    chooseFirstLanguage();
    press("Canvas/Main/Hobo2");
    // The count and the hidden head follow from the press itself; the collect button and the
    // labels are looked at only after the next frame.
    EXPECT_EQ(event().SecretHobosanzahl, 1);
    EXPECT_TRUE(ClosedBetaEvent::Eventhobo2);
    EXPECT_FALSE(object("Canvas/Main/Hobo2").shown());
    frames(1);
    EXPECT_TRUE(pressable(kFirst));
    // One count feeds all three labels, whichever head was found.
    EXPECT_EQ(progress(), "1/1 Hobo 1/2 Hobo 1/3 Hobo");
}

TEST_F(Event, BothHeadsInOneRunOpenTheFirstThenTheSecondReward) {
    frames(1);
    chooseFirstLanguage();
    press("Canvas/Main/Hobo2");
    // This frame sees the count at 1, which opens the first collect button. It stays open when the
    // count reaches 2; compare the restart test, where the count goes from 0 straight to 2.
    frames(1);
    press("Canvas/Main/Menu/ZumEssen");
    frames(1);
    press("Canvas/Essen/Hobo1");
    frames(1);
    EXPECT_TRUE(pressable(kFirst));
    EXPECT_TRUE(pressable(kSecond));
    EXPECT_FALSE(pressable(kThird));
    // The count is not capped at the goal, so the first label reads 2 of 1.
    EXPECT_EQ(label("Canvas/Event/Angebot1/Erstertext").text(), "2/1 Hobo");
}

// Loaded flags reach the count in the first frame, after that frame's buttons.
TEST_F(Event, AfterARestartWithBothHeadsFoundTheFirstCollectButtonNeverOpens) {
    // Both flags are set before the first frame, as a loaded save leaves them. That frame raises
    // the count to 2 only after it has looked at the buttons, so the second button opens one frame
    // later, and no frame looks at the buttons while the count is 1.
    ClosedBetaEvent::Eventhobo = true;
    ClosedBetaEvent::Eventhobo2 = true;
    frames(1);
    EXPECT_EQ(event().SecretHobosanzahl, 2);
    EXPECT_FALSE(object("Canvas/Essen/Hobo1").shown());
    EXPECT_FALSE(object("Canvas/Main/Hobo2").shown());
    EXPECT_FALSE(pressable(kSecond));
    frames(1);
    EXPECT_TRUE(pressable(kSecond));
    // Sixty more frames show that the first button is not merely late.
    frames(60);
    EXPECT_FALSE(pressable(kFirst));
    EXPECT_FALSE(pressable(kThird));
}

TEST_F(Event, EachRewardAddsItsCashAndHidesItsTwoButtons) {
    // One reward: the method that takes it, the cash it adds, the common start of its two button
    // paths, and the static flag that records it as taken.
    struct Row {
        void (ClosedBetaEvent::*take)();
        std::int64_t cash;
        std::string offer;
        bool* taken;
    };
    // The third reward adds no cash, so its row expects a difference of 0. The methods are called
    // directly, without finding any heads.
    const Row rows[] = {
        {&ClosedBetaEvent::NOADErsterreward, 5'000, "Canvas/Event/Angebot1/Erster", &ClosedBetaEvent::Ersterrewardgenommen},
        {&ClosedBetaEvent::NOADZweiterreward, 10'000, "Canvas/Event/Angebot2/Zweiter", &ClosedBetaEvent::Zweiterrewardgenommen},
        {&ClosedBetaEvent::NOADDritterreward, 0, "Canvas/Event/Angebot3/Dritter", &ClosedBetaEvent::Dritterrewardgenommen},
    };
    for (const Row& row : rows) {
        // Read anew for each row, because the rewards add up in the same scene.
        const std::int64_t before = Stats::Geld;
        (event().*row.take)();
        EXPECT_EQ(Stats::Geld - before, row.cash) << row.offer;
        // The offer path is completed by the two endings: ".../Erster" becomes "ErsterColllect"
        // and "ErsterColllectAD". Taking the reward by one way must hide both.
        EXPECT_FALSE(object(row.offer + "Colllect").shown()) << row.offer;
        EXPECT_FALSE(object(row.offer + "ColllectAD").shown()) << row.offer;
        EXPECT_TRUE(*row.taken) << row.offer;
    }
}

TEST_F(Event, TheFirstCollectButtonTakesItsRewardOnce) {
    frames(1);
    chooseFirstLanguage();
    press("Canvas/Main/Hobo2");
    frames(1);
    openScreen("Canvas/Event");
    const std::int64_t before = Stats::Geld;
    press(kFirst);
    EXPECT_EQ(Stats::Geld, before + 5'000);
    // An inactive button is what keeps the reward from being taken twice.
    EXPECT_FALSE(button(kFirst).active());
}

TEST_F(Event, TakenOffersStayHiddenAfterARestart) {
    // Set before the first frame, as after loading a save; the frame then hides both buttons of
    // this offer and leaves the first offer alone.
    ClosedBetaEvent::Zweiterrewardgenommen = true;
    frames(1);
    EXPECT_FALSE(object("Canvas/Event/Angebot2/ZweiterColllect").shown());
    EXPECT_FALSE(object("Canvas/Event/Angebot2/ZweiterColllectAD").shown());
    EXPECT_TRUE(object("Canvas/Event/Angebot1/ErsterColllect").shown());
    // Shown again by hand to prove that the hiding is repeated in later frames and not done once
    // at the start.
    object("Canvas/Event/Angebot2/ZweiterColllect").show();
    frames(1);
    EXPECT_FALSE(object("Canvas/Event/Angebot2/ZweiterColllect").shown());
}

}  // namespace

namespace {

TEST_F(Event, TheMainMenuLeadsToEachNewScreenAndItsBackButtonReturns) {
    // Each round ends back on the main screen, which the next round's menu press starts from.
    for (const auto& [menu, screen] : {std::pair{"ZumInventar", "Canvas/Inventar"}, std::pair{"ZumEvent", "Canvas/Event"},
                                       std::pair{"ZuDenCodes", "Canvas/Codes"}}) {
        press(std::string("Canvas/Main/Menu/") + menu);
        EXPECT_TRUE(object(screen).active()) << screen;
        EXPECT_FALSE(object("Canvas/Main").shown()) << screen;
        press(std::string(screen) + "/Zurueck");
        EXPECT_FALSE(object(screen).shown()) << screen;
        EXPECT_TRUE(object("Canvas/Main").shown()) << screen;
    }
}

}  // namespace
