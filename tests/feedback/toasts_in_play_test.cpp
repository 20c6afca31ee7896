// Every notice the game gives, once, with its text: on the shipped game scene
// in English, each case does one thing and reads the toasts it brought.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "bank/Bankupgrade.h"
#include "core/Stats.h"
#include "core/levelmanager.h"
#include "economy/SecondHand.h"
#include "items/ClosedBetaEvent.h"
#include "persistence/save_worker.h"
#include "platform/game_services/game_services.h"
#include "platform/localized_text.h"
#include "platform/settings.h"
#include "platform/toasts.h"
#include "services/Adssystem.h"
#include "support/full_disk.h"
#include "support/scene_fixture.h"

namespace {

// The no-break space that stands between an amount and the euro sign in the expected texts. The
// comparison is exact, so an ordinary space there would fail.
const std::string nbsp = "\u00a0";

// Makes the fixture's helpers public, because the cases are free lambdas that receive the fixture
// as an argument and couldn't reach protected members.
class ToastsInPlay : public testing_support::SceneFixture {
public:
    // What the cases below do, each a player's step.
    using SceneFixture::frames;
    using SceneFixture::press;
    using SceneFixture::slider;
    using SceneFixture::the;

    // A new game in English, signed in to the game services, with nothing posted yet.
    void startInEnglish() {
        // Settings and sign-in come before the scene, so both are in place when its components
        // start.
        platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
        platform::gameServices().authenticate([](bool) {});
        loadGameScene();
        frames(1);
        press("Canvas/Spracheauswählen/Sprache1");
        frames(1);
        // Throws away what starting up has posted, so a case sees only its own toasts.
        posted();
    }

    // The toasts since the last call, as "kind: text" in the language in force.
    std::vector<std::string> posted() {
        // Reading also empties: takeUnprinted() hands over what has gathered since the last call,
        // so two calls in a row without new toasts give an empty list the second time.
        std::vector<std::string> lines;
        for (const auto& toast : platform::toasts().takeUnprinted())
            lines.push_back(std::string(platform::toastKindName(toast.kind)) + ": " + platform::localizedText(toast.key, toast.args));
        return lines;
    }

    // Shows one of the listed screens and hides the others, runs a frame so per-frame steps see
    // the change, and discards the toasts this brought. A case must therefore call it before the
    // step it wants to observe.
    void show(const std::string& screen) {
        for (const char* each : {"Canvas/Main", "Canvas/Essen", "Canvas/Jobs", "Canvas/Haendler", "Canvas/Karte", "Canvas/Bankscreen",
                                 "Canvas/Turm", "Canvas/Event", "Canvas/Codes"})
            object(each).setShown(screen == each);
        frames(1);
        posted();
    }

    void redeem(const std::string& code) {
        input("Canvas/Codes/Codefeld").type(code);
        // A frame passes between typing and pressing, so the typed text has been through an update
        // before it is confirmed.
        frames(1);
        press("Canvas/Codes/Bestaetigen");
    }
};

// One happening: what names the test and labels a failure, act performs the step, and expected
// holds the complete toasts in the order they are posted.
struct Case {
    const char* what;
    std::function<void(ToastsInPlay&)> act;
    std::vector<std::string> expected;
};

const std::vector<Case>& cases() {
    // Built once on the first call, so the parameter range, the test names and the tests all index
    // the same list.
    static const std::vector<Case> all = {
        {"a level reached", [](ToastsInPlay& t) { levelmanager::XP = 100; t.frames(3); }, {"success: Level 2 reached"}},
        {"a job opened by a level", [](ToastsInPlay& t) { levelmanager::Level = 5; t.frames(3); },
         {"unlock: New job open: Deliver newspapers"}},
        {"a shop row opened",
         [](ToastsInPlay& t) {
             t.show("Canvas/Essen");
             Stats::Haus = true;
             t.frames(3);
         },
         {"unlock: Now open: Noodles"}},
        {"a map part opened",
         [](ToastsInPlay& t) {
             t.show("Canvas/Haendler");
             // Exactly the vehicle's price, and spent before a frame runs, so cash is back at 0
             // when the per-frame steps look. The cash achievement at 500 therefore isn't among
             // the expected toasts.
             Stats::Geld = 500;
             t.press("Canvas/Haendler/Fahrad");
             t.frames(3);
         },
         {"unlock: New on the map: the bank"}},
        {"a purchase short of cash",
         [](ToastsInPlay& t) {
             t.show("Canvas/Essen");
             // The meal costs 99, so 99 - 15 = 84 is the amount named in the toast.
             Stats::Geld = 15;
             t.press("Canvas/Essen/Neungang");
         },
         {"refused: You need 84" + nbsp + "€ more"}},
        {"a tower floor short of cash",
         [](ToastsInPlay& t) {
             t.show("Canvas/Turm");
             // One below the floor's price of 1,000,000, the smallest possible shortfall.
             Stats::Geld = 999'999;
             t.press("Canvas/Turm/Etagenkaufknopf");
         },
         {"refused: You need 1" + nbsp + "€ more"}},
        {"an upgrade short of bank balance",
         [](ToastsInPlay& t) {
             t.show("Canvas/Bankscreen");
             // The notice names the difference to the upgrade's price: 300,000 - 20,000 = 280,000,
             // measured against the bank balance and not cash.
             Stats::BankGeld = 20'000;
             t.frames(1);
             t.press("Canvas/Bankscreen/Premium/Knopf");
         },
         {"refused: Your bank balance needs 280,000" + nbsp + "€ more"}},
        {"a deposit past the cap",
         [](ToastsInPlay& t) {
             t.show("Canvas/Bankscreen");
             // The balance already sits at the cap, so even a deposit of 10 is refused. Cash is
             // set first and frames follow, so that the slider has something to hold before it is
             // moved to 10.
             Stats::BankGeld = 1'000'000;
             Stats::Geld = 10;
             t.frames(2);
             t.slider("Canvas/Bankscreen/Einzahlenslider").setValue(10);
             t.frames(1);
             t.press("Canvas/Bankscreen/Einzahlen");
         },
         {"refused: The bank takes deposits only up to a balance of 1,000,000" + nbsp + "€"}},
        {"an achievement unlocked, once",
         [](ToastsInPlay& t) {
             Stats::Geld = 500;
             // Cash stays at 500 for five frames while a single toast is expected, so a repeat on
             // a later frame would fail the case.
             t.frames(5);
         },
         {"unlock: Achievement unlocked: 500" + nbsp + "€ in cash"}},
        {"a hidden head found",
         [](ToastsInPlay& t) {
             t.show("Canvas/Essen");
             t.press("Canvas/Essen/Hobo1");
         },
         {"success: Hidden head found: 1 of 2"}},
        {"event rewards collected",
         [](ToastsInPlay& t) {
             // Two different rewards in one case: the first toast names the amount, the last one
             // announces the end of the event instead.
             t.the<ClosedBetaEvent>().NOADErsterreward();
             t.the<ClosedBetaEvent>().NOADDritterreward();
         },
         {"success: Reward collected: +5,000" + nbsp + "€", "success: Last reward collected: the event is complete"}},
        {"codes accepted, used, refused and missing",
         [](ToastsInPlay& t) {
             t.show("Canvas/Codes");
             // The same code twice in a row: accepted and paid the first time, refused as used the
             // second.
             t.redeem("Greetingbag6047");
             t.redeem("Greetingbag6047");
             t.redeem("Sommer");
             t.redeem("");
             // An accepted code whose toast names no amount, unlike the first one.
             t.redeem("Quirl");
         },
         {"success: Code accepted: +100" + nbsp + "€", "refused: This code has already been used", "refused: That is not a valid code",
          "refused: Type a code first", "success: Code accepted"}},
        {"an advert not loaded yet",
         [](ToastsInPlay& t) {
             t.show("Canvas/Bankscreen");
             t.press("Canvas/Bankscreen/Werbung");
         },
         {"info: The advert is still loading – try again in a moment"}},
        {"adverts watched, skipped and failed",
         [](ToastsInPlay& t) {
             // Calls the end-of-advert handler directly, so no advert has to be played. Finished
             // results differ by placement, an interest tier or cash, while skipped and failed
             // results bring no reward and have separate texts.
             t.the<Adssystem>().onAdvertEnded("rewardedVideo", platform::AdvertResult::finished);
             t.the<Adssystem>().onAdvertEnded("EventSkip2", platform::AdvertResult::finished);
             t.the<Adssystem>().onAdvertEnded("EventSkip1", platform::AdvertResult::skipped);
             t.the<Adssystem>().onAdvertEnded("EventSkip1", platform::AdvertResult::failed);
         },
         {"success: Advert watched: your account moves up one interest tier", "success: Reward collected: +10,000" + nbsp + "€",
          "refused: Advert skipped: no reward", "failure: The advert could not be shown: no reward"}},
        {"a failed save and the next good one",
         [](ToastsInPlay& t) {
             // Four saves, two toasts: the second failure in a row stays silent, the first good
             // save reports the recovery, and the second good one says nothing.
             EXPECT_FALSE(withFullDisk([] { return persistence::saveSnapshot(persistence::takeSnapshot()); }));
             EXPECT_FALSE(withFullDisk([] { return persistence::saveSnapshot(persistence::takeSnapshot()); }));
             EXPECT_TRUE(persistence::saveSnapshot(persistence::takeSnapshot()));
             EXPECT_TRUE(persistence::saveSnapshot(persistence::takeSnapshot()));
             t.frames(1);
         },
         {"failure: The game could not be saved – it will try again every minute", "success: Saved again: your progress is safe"}},
    };
    return all;
}

// Each case runs in a process of its own (a test apiece), so the flags of one
// are not the news of the next.
class EachHappening : public ToastsInPlay, public ::testing::WithParamInterface<std::size_t> {};

// The whole list is compared, so an extra, missing, repeated or reordered toast fails the case
// just as a wrong text does.
TEST_P(EachHappening, PostsItsToastOnceWithItsText) {
    const Case& c = cases()[GetParam()];
    // Must come before the case acts: it loads the game and empties the list of toasts.
    startInEnglish();
    c.act(*this);
    EXPECT_EQ(posted(), c.expected) << c.what;
}

// The range follows the list's size, so a case added to cases() becomes a test without a change
// here.
INSTANTIATE_TEST_SUITE_P(Toasts, EachHappening, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so anything else turns into an underscore: "an achievement
                             // unlocked, once" becomes "an_achievement_unlocked__once". The cast
                             // is needed because isalnum is undefined for negative char values.
                             // Two descriptions that differ only in punctuation would clash.
                             for (char ch : std::string(cases()[param.param].what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// What a loaded save already holds is no news; only a change in play is.
TEST_F(ToastsInPlay, ASavedStateBringsNoToastsAtTheStart) {
    // Set before the game is loaded, in contrast to the cases above, which change the same kinds
    // of values afterwards and do expect toasts.
    levelmanager::Level = 25;
    Stats::Haus = true;
    SecondHand::Fahrad = SecondHand::BWMa = true;
    startInEnglish();
    // Five more frames give the per-frame steps time to report the level, the house or the
    // vehicles as new; nothing may have gathered by the end.
    frames(5);
    EXPECT_TRUE(posted().empty());
}

}  // namespace
