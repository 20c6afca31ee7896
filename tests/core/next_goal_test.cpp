// The main screen's next goal: the first goal of the progression not reached
// yet, how far away it is, and a bar of the way there.
#include <gtest/gtest.h>

#include "bank/Bankupgrade.h"
#include "core/NextGoal.h"
#include "core/Stats.h"
#include "core/levelmanager.h"
#include "economy/SecondHand.h"
#include "platform/localization_component.h"
#include "core/Goal.h"
#include "support/scene_fixture.h"

namespace {

using platform::LogLevel;

class NextGoals : public testing_support::SceneFixture {
protected:
    // The order matters: the scene must be loaded before the language choice can be made in it,
    // and the last frame lets the goal's labels be written in language 1, the English one that the
    // expected texts use.
    void start() {
        loadGameScene();
        frames(1);
        chooseFirstLanguage();
        the<platform::Localization>().loadLanguage(1);
        frames(1);
    }
    std::string name() { return label("Canvas/Main/Ziel/Name").text(); }
    std::string away() { return label("Canvas/Main/Ziel/Abstand").text(); }
};

TEST_F(NextGoals, TheFirstGoalNotReachedWithHowFarItIs) {
    start();
    struct Row {
        const char* what;
        std::function<void()> change;
        const char* name;
        const char* away;
    };
    // The rows build on one another: a change keeps what the earlier rows set, so reordering or
    // removing a row alters the ones after it. The distance is the target less the current value:
    // a new game has 1 € of the 250 €, which leaves 249, and the bicycle at 500 € with 100 in hand
    // leaves 400. Having the money is not enough to pass a purchase goal; its flag must be set
    // too.
    const Row rows[] = {
        {"a new game", [] {}, "Air mattress: sleep for free", "249\u00a0€ to go"},
        {"the money there, the thing not bought", [] { Stats::Geld = 300; }, "Air mattress: sleep for free", "You can afford it now!"},
        {"bought: the next", [] { Stats::Luftmatraze = true; Stats::Geld = 100; }, "Bicycle: opens the bank", "400\u00a0€ to go"},
        {"a level goal", [] { SecondHand::Fahrad = Stats::Bett = true; levelmanager::Level = 3; }, "Level 5: newspaper round", "2 more levels"},
        {"one level left", [] { levelmanager::Level = 4; }, "Level 5: newspaper round", "1 more level"},
        {"a bank goal counts the balance", [] {
             // Level 10 and the three flags clear the goals in between, so that the bank goal
             // comes up. It counts BankGeld and not Geld: 300,000 - 250,000 = 50,000.
             levelmanager::Level = 10;
             SecondHand::Toyotaa = SecondHand::BWMa = Stats::Haus = true;
             Stats::BankGeld = 250'000;
         }, "Premium account: 300,000\u00a0€ in the bank", "50,000\u00a0€ to go"},
        {"everything", [] {
             levelmanager::Level = 20;
             Bankupgrade::Premiumupgradate = Bankupgrade::Deluxupgradate = true;
             SecondHand::Teslora = SecondHand::Apachea = SecondHand::Teleportera = true;
         }, "Every goal reached", "Build your tower higher."},
    };
    for (const Row& row : rows) {
        row.change();
        // The labels are read only after a frame, since the changes go straight into static
        // values.
        frames(1);
        EXPECT_EQ(name(), row.name) << row.what;
        EXPECT_EQ(away(), row.away) << row.what;
    }
}

TEST_F(NextGoals, TheBarShowsTheWayThereAndTheTextFollowsTheLanguage) {
    start();
    // Half of the 250 € for the air mattress, so the bar stands at 125 / 250 = 0.5.
    Stats::Geld = 125;
    frames(1);
    EXPECT_FLOAT_EQ(slider("Canvas/Main/Ziel/Balken").value(), 0.5f);
    // No game value changes here, so the new texts can come only from the switch of language.
    the<platform::Localization>().loadLanguage(0);
    frames(1);
    EXPECT_EQ(name(), "Luftmatratze: gratis schlafen");
    EXPECT_EQ(away(), "noch 125\u00a0€");
}

TEST_F(NextGoals, AGoalNamingNoValueIsLeftOutWithAnError) {
    // A measures a value that does not exist, and B names a number where a flag is expected. Only
    // C is sound, and it comes last, so both faulty goals have to be skipped to reach it. The list
    // Ziele is hidden, which must not keep its goals from being read.
    load(R"({"name": "game", "objects": [{"name": "Karte", "components": [
        {"type": "NextGoal", "fields": {"Ziele": "Karte/Ziele", "Name": "Karte/Name"}}],
        "children": [{"name": "Name", "kind": "label"},
          {"name": "Ziele", "shown": false, "children": [
            {"name": "A", "components": [{"type": "Goal", "fields": {"measure": "Stats.Nope", "target": 5}}]},
            {"name": "B", "components": [{"type": "Goal", "fields": {"measure": "Stats.Geld", "target": 5, "reachedWhen": "Stats.Geld"}}]},
            {"name": "C", "caption": "c", "components": [{"type": "Goal", "fields": {"measure": "Stats.Geld", "target": 5}}]}]}]}]})");
    frames(1);
    EXPECT_TRUE(logged(LogLevel::error, "Karte/Ziele/A: goal measures no value \"Stats.Nope\""));
    EXPECT_TRUE(logged(LogLevel::error, "Karte/Ziele/B: goal \"Stats.Geld\" is no flag"));
    // Compares addresses, so it must be C's own Goal and not one with equal fields. Goal is C's
    // only component, which makes index 0 and the cast valid.
    EXPECT_EQ(the<NextGoal>().shown(), &static_cast<const Goal&>(*object("Karte/Ziele/C").components()[0]));
}

}  // namespace
