// The house advert service in the shipped game scene: placements loading,
// the advert card with its countdown and skip button, and forced failures.
#include <gtest/gtest.h>

#include "bank/Bankupgrade.h"
#include "core/FirstSteps.h"
#include "core/Stats.h"
#include "fake_advert_service.h"
#include "items/ClosedBetaEvent.h"
#include "platform/house_adverts.h"
#include "platform/input_rule.h"
#include "platform/main_thread.h"
#include "platform/settings.h"
#include "services/Adssystem.h"
#include "support/scene_fixture.h"

namespace {

using platform::HouseAdvertService;
using platform::HouseAdvertSettings;
using testing_support::CountingAdvertListener;

// Runs the house advert service inside game scenes, from loading a placement to the reward. Each
// test installs a service with short, fixed settings, loads a scene whose Adssystem works with it,
// and lets time pass in frames. What the player would see is read from the advert card, and what
// the service reports from a listener that records callbacks. Callbacks arrive in a later frame
// than their cause, so tests run a frame before looking for an event.
HouseAdvertSettings quick() {
    HouseAdvertSettings s;
    s.placements = {"rewardedVideo", "EventSkip1", "EventSkip2", "EventSkip3"};
    s.loadSeconds = 2;
    s.lengthSeconds = 30;
    s.testLengthSeconds = 5;
    return s;
}

class HouseAdverts : public testing_support::SceneFixture {
protected:
    // Must come before the scene is loaded: the identifiers have to be set and the listener added
    // before the service is initialised. Both identifiers have seven digits, as the service
    // demands. The platform owns the service, and the kept pointer is good until the next install.
    void install(HouseAdvertSettings settings) {
        platform::settings().set("advert_game_id_playstore", "1111111");
        platform::settings().set("advert_game_id_appstore", "2222222");
        auto owned = std::make_unique<HouseAdvertService>(std::move(settings));
        service = owned.get();
        platform::setAdvertService(std::move(owned));
        service->addListener(listener);
    }

    // The game scene started and every placement loaded.
    void startGame(HouseAdvertSettings settings = quick()) {
        install(std::move(settings));
        FirstSteps::Anleitunggesehen = true;  // no guide over the screens these tests press on
        loadGameScene();
        frames(1);
        // A new game opens on the language panel; after an autosave the game continues.
        if (object("Canvas/Spracheauswählen").active()) chooseFirstLanguage();
        // Matches the two seconds of load time in quick(); the frame before it has already let the
        // service start.
        wait(2);
        // Music is made audible and playing, so that a later muted state can be put down to the
        // advert.
        player().setMute(false);
        if (!player().isPlaying()) player().play();
    }

    platform::HeadlessMusicPlayer& player() { return dynamic_cast<platform::HeadlessMusicPlayer&>(platform::musicPlayer()); }
    bool cardUp() { return object("Canvas/Werbung").active(); }
    std::string countdown() { return label("Canvas/Werbung/Countdown").text(); }
    // The name of the one advert shown on the card.
    std::string shownCreative() {
        // Names are joined with "+", so two creatives shown at once give a string that matches no
        // single name and fails the comparison.
        std::string shown;
        for (const auto& child : object("Canvas/Werbung/Motive").children())
            if (child->shown()) shown += (shown.empty() ? "" : "+") + child->name();
        return shown;
    }
    // Compares whole event strings, including the placement and the result.
    bool saw(const std::string& event) const { return std::find(listener.events.begin(), listener.events.end(), event) != listener.events.end(); }

    // Not owned; each install replaces it.
    HouseAdvertService* service = nullptr;
    CountingAdvertListener listener;
};

TEST_F(HouseAdverts, EveryPlacementIsReadyAfterTheLoadTime) {
    install(quick());
    loadGameScene();
    frames(1);
    EXPECT_TRUE(service->initialised());
    EXPECT_FALSE(service->isReady("rewardedVideo"));
    // Together with the frame above this stays just under the load time of 2 s; the next 0.2 s
    // goes past it.
    wait(1.9);
    EXPECT_FALSE(service->isReady("EventSkip3"));
    wait(0.2);
    for (const char* placement : {"rewardedVideo", "EventSkip1", "EventSkip2", "EventSkip3"}) {
        EXPECT_TRUE(service->isReady(placement)) << placement;
        EXPECT_TRUE(saw(std::string("ready ") + placement)) << placement;
    }
    // Placement names are case-sensitive.
    EXPECT_FALSE(service->isReady("rewardedvideo"));
}

TEST_F(HouseAdverts, AWatchedAdvertClosesByItselfAfterItsLengthAndRewardsOnce) {
    startGame();
    object("Canvas/Main").hide();
    object("Canvas/Bankscreen").show();
    press("Canvas/Bankscreen/Werbung");
    // Nothing is delivered from inside the press; the card is up at once.
    EXPECT_EQ(listener.events.size(), 4u) << "only the four ready callbacks so far";
    EXPECT_TRUE(cardUp());
    EXPECT_EQ(shownCreative(), "Bank");
    EXPECT_EQ(countdown(), "30 s");
    EXPECT_TRUE(player().muted());
    EXPECT_FALSE(service->isReady("EventSkip1")) << "one advert at a time";
    frames(1);
    EXPECT_TRUE(saw("started rewardedVideo"));

    wait(10);
    // 601 frames have passed, leaving about 19.98 s, which is shown as 20.
    EXPECT_EQ(countdown(), "20 s");
    EXPECT_TRUE(cardUp());
    // At 60 frames a second 30 s are 1800 frames. 601 are used and one is held back, so 1198 run
    // here and the card must still be up.
    frames(60 * 30 - 601 - 1);  // 1799 frames since the press
    EXPECT_TRUE(cardUp()) << "still a frame to go";
    EXPECT_EQ(Stats::BankLevel, 0);
    frames(1);
    EXPECT_FALSE(cardUp());
    // Its end reaches the game between this frame and the next.
    frames(1);
    EXPECT_TRUE(saw("ended rewardedVideo finished"));
    EXPECT_EQ(Stats::BankLevel, 1);
    EXPECT_TRUE(Bankupgrade::Premiumupgradate);
    // Counted in the log, since a reward given twice is what this test is to rule out.
    EXPECT_EQ(loggedCount(platform::LogLevel::info, "Reward the player"), 1);
    EXPECT_FALSE(player().muted());

    // The placement loads again, and a second advert raises the tier again.
    EXPECT_FALSE(service->isReady("rewardedVideo"));
    // A placement that was shown has to load afresh, which takes the load time again.
    wait(2.1);
    ASSERT_TRUE(service->isReady("rewardedVideo"));
    press("Canvas/Bankscreen/Werbung");
    EXPECT_NE(shownCreative(), "Bank") << "the adverts take turns";
    wait(30.1);
    EXPECT_EQ(Stats::BankLevel, 2);
}

TEST_F(HouseAdverts, SkipEndsTheAdvertAtOnceWithoutAReward) {
    startGame();
    // Kept to compare with after the skip, because this event would otherwise pay out.
    const std::int64_t cash = Stats::Geld;
    the<Adssystem>().PlayRewardedVideoAd("EventSkip1");
    frames(60);
    press("Canvas/Werbung/Ueberspringen");
    EXPECT_FALSE(cardUp());
    frames(1);
    EXPECT_TRUE(saw("ended EventSkip1 skipped"));
    EXPECT_EQ(Stats::Geld, cash);
    EXPECT_FALSE(ClosedBetaEvent::Ersterrewardgenommen);
    EXPECT_FALSE(player().muted());
    // The countdown of the skipped advert does not end a later one early.
    wait(2.1);
    the<Adssystem>().PlayRewardedVideoAd("EventSkip1");
    // The skipped advert began about 32 s before this point, so its 30 s would have run out by
    // now; the new one still has a second left.
    wait(29);
    EXPECT_TRUE(cardUp());
}

TEST_F(HouseAdverts, TestAdvertsAreShorter) {
    HouseAdvertSettings s = quick();
    install(s);
    // A scene with just the card and an Adssystem whose isTestAd is set, which selects the test
    // length of 5 s over the usual 30.
    load(R"({"name": "t", "objects": [{"name": "Canvas", "children": [{"include": "game/advert.json"}],
             "components": [{"type": "Adssystem", "fields": {"isTestAd": true}}]}]})");
    frames(1);
    wait(2.1);
    the<Adssystem>().PlayRewardedVideoAd("EventSkip3");
    EXPECT_EQ(countdown(), "5 s");
    wait(5.1);
    EXPECT_FALSE(cardUp());
    EXPECT_TRUE(saw("ended EventSkip3 finished"));
}

TEST_F(HouseAdverts, ForcedFailures) {
    {
        SCOPED_TRACE("no fill");
        HouseAdvertSettings s = quick();
        s.forceNoFill = true;
        startGame(s);
        // Far longer than the load time, so the placement is not merely late.
        wait(60);
        EXPECT_FALSE(service->isReady("rewardedVideo"));
        EXPECT_TRUE(saw("error house adverts: no advert to fill placement rewardedVideo (advert_force_no_fill)"));
        the<Adssystem>().PlayRewardedVideoAd("rewardedVideo");
        EXPECT_FALSE(cardUp());
        // A refused advert must not leave the music silent.
        EXPECT_FALSE(player().muted());
    }
    // Cleared between the blocks, as saw() would otherwise find events of the service before.
    listener.events.clear();
    {
        SCOPED_TRACE("error at initialise");
        HouseAdvertSettings s = quick();
        s.forceInitError = true;
        startGame(s);
        EXPECT_FALSE(service->initialised());
        EXPECT_TRUE(saw("error house adverts: initialisation failed (advert_force_init_error)"));
        EXPECT_FALSE(service->isReady("EventSkip1"));
    }
    listener.events.clear();
    {
        SCOPED_TRACE("the next advert fails");
        HouseAdvertSettings s = quick();
        // Counts the shows that are to fail: the first uses it up, and the second, after loading
        // again, puts the card up.
        s.forceFailedShows = 1;
        startGame(s);
        the<Adssystem>().PlayRewardedVideoAd("EventSkip2");
        EXPECT_FALSE(cardUp());
        frames(1);
        EXPECT_TRUE(saw("ended EventSkip2 failed"));
        EXPECT_FALSE(player().muted());
        EXPECT_FALSE(ClosedBetaEvent::Zweiterrewardgenommen);
        wait(2.1);
        the<Adssystem>().PlayRewardedVideoAd("EventSkip2");
        EXPECT_TRUE(cardUp()) << "only the next one fails";
    }
}

TEST_F(HouseAdverts, AGameIdentifierThatIsNotSevenDigitsLoadsNothing) {
    // Empty, one digit short, one too many, and the right length with a letter in it.
    for (const char* id : {"", "123456", "12345678", "12345a7"}) {
        // Used on its own and never installed, with its own listener, so no scene takes part.
        HouseAdvertService house(quick());
        CountingAdvertListener own;
        house.addListener(own);
        house.initialise(id, false);
        frames(1);
        EXPECT_FALSE(house.initialised()) << id;
        ASSERT_EQ(own.events.size(), 1u) << id;
        // rfind from position 0 tests for the prefix, leaving the wording of the message open.
        EXPECT_EQ(own.events[0].rfind("error ", 0), 0u) << id;
    }
}

TEST_F(HouseAdverts, SettingsAreReadWithTheirLimits) {
    // Names are trimmed and empty entries dropped, so the blank between the two commas adds no
    // placement.
    platform::settings().set("advert_placements", "a, b ,,c");
    platform::settings().set("advert_length_seconds", "45");
    platform::settings().set("advert_load_seconds", "soon");
    platform::settings().set("advert_force_failed_shows", "2");
    platform::settings().set("advert_force_no_fill", "yes");
    const HouseAdvertSettings s = HouseAdvertSettings::fromSettings();
    EXPECT_EQ(s.placements, (std::vector<std::string>{"a", "b", "c"}));
    // 45 is cut to the upper limit of 30, with a warning.
    EXPECT_EQ(s.lengthSeconds, 30);
    // Text that is not a number gives the value 2.
    EXPECT_EQ(s.loadSeconds, 2);
    EXPECT_EQ(s.forceFailedShows, 2);
    // "yes" does not switch the option on.
    EXPECT_FALSE(s.forceNoFill);
    EXPECT_TRUE(logged(platform::LogLevel::warning, "house adverts: setting advert_length_seconds is above 30.000000 s; using that"));
}

TEST_F(HouseAdverts, ShowWithoutACardFailsInsteadOfRewardingAnUnseenAdvert) {
    install(quick());
    // The canvas has an Adssystem but no advert card to show anything on.
    load(R"({"name": "t", "objects": [{"name": "Canvas", "components": [{"type": "Adssystem"}]}]})");
    frames(1);
    wait(2.1);
    // Called on the service directly, so its own check for a card is what is tested.
    service->show("EventSkip1");
    frames(1);
    EXPECT_TRUE(saw("ended EventSkip1 failed"));
}

TEST_F(HouseAdverts, ACardGoingAwayWithItsSceneEndsTheAdvertAsFailed) {
    startGame();
    the<Adssystem>().PlayRewardedVideoAd("rewardedVideo");
    // Loading the scene again takes away the card while the advert is running.
    loadGameScene();
    frames(1);
    EXPECT_TRUE(saw("ended rewardedVideo failed"));
    // The tier stays put: an advert that was cut off earns nothing.
    EXPECT_EQ(Stats::BankLevel, 0);
    EXPECT_FALSE(service->showing());
}

TEST_F(HouseAdverts, TheCardIsOnTopAndTakesAllInputWhileItIsUp) {
    startGame();
    object("Canvas/Main").hide();
    object("Canvas/Bankscreen").show();
    auto& canvas = object("Canvas");
    // Children are drawn in order, so the last one covers the others.
    EXPECT_EQ(canvas.children().back()->name(), "Werbung") << "drawn last, above every screen";
    platform::Button& bankAdvert = button("Canvas/Bankscreen/Werbung");
    platform::Button& skip = button("Canvas/Werbung/Ueberspringen");
    EXPECT_TRUE(platform::acceptsInput(*loop.scene(), bankAdvert));
    press("Canvas/Bankscreen/Werbung");
    // The bank button stays visible behind the card, but the card is now the topmost modal and
    // input for anything outside it is refused.
    EXPECT_EQ(platform::inputRefusal(bankAdvert, platform::topmostActiveModal(*loop.scene())), platform::InputRefusal::behindModal);
    EXPECT_TRUE(platform::acceptsInput(*loop.scene(), skip));
    press("Canvas/Werbung/Ueberspringen");
    // Input comes back with the skip itself, without waiting for a frame.
    EXPECT_TRUE(platform::acceptsInput(*loop.scene(), bankAdvert));
}

}  // namespace
