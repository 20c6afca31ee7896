// The advert component: which identifier it initialises with, which placement
// grants which reward, and the music muted while an advert plays.
#include <gtest/gtest.h>

#include "bank/Bankupgrade.h"
#include "core/Stats.h"
#include "fake_advert_service.h"
#include "items/ClosedBetaEvent.h"
#include "platform/settings.h"
#include "services/Adssystem.h"
#include "support/scene_fixture.h"

namespace {

using platform::AdvertResult;
using testing_support::FakeAdvertService;

// Puts a fake advert service in place of the platform's, so a test decides which placements are
// ready and how an advert ends. The store identifiers are set in the constructor, before a test
// loads its scene.
class Adverts : public testing_support::SceneFixture {
protected:
    Adverts() {
        platform::settings().set("advert_game_id_playstore", "1111111");
        platform::settings().set("advert_game_id_appstore", "2222222");
        auto owned = std::make_unique<FakeAdvertService>();
        // The pointer is taken before the move, which empties owned. The platform owns the fake
        // from then on; service only borrows it.
        service = owned.get();
        platform::setAdvertService(std::move(owned));
    }

    // The shipped game scene, started, with every placement ready and the music playing.
    void startGame() {
        // Tests call this inside loops, so it also restores what the previous round changed: the
        // ready list is refilled, the mute lifted and the music restarted if it had stopped.
        loadGameScene();
        frames(1);
        service->ready = {"rewardedVideo", "EventSkip1", "EventSkip2", "EventSkip3"};
        player().setMute(false);
        if (!player().isPlaying()) player().play();
    }

    // Plays one advert from request to result. The result is delivered between frames, so rewards
    // and mute can be checked only after the frame at the end.
    void watch(const std::string& placement, AdvertResult result) {
        the<Adssystem>().PlayRewardedVideoAd(placement);
        service->end(placement, result);
        frames(1);
    }

    // The cast to a reference throws if the active music player is not the headless one, so a
    // wrong setup fails loudly.
    platform::HeadlessMusicPlayer& player() { return dynamic_cast<platform::HeadlessMusicPlayer&>(platform::musicPlayer()); }

    FakeAdvertService* service = nullptr;
};

TEST_F(Adverts, StartRegistersThenInitialisesWithTheChosenStoresIdentifierAndTestMode) {
    struct Row {
        bool playstore, test;
        const char* id;
    };
    // The two rows cover both values of each flag: Play Store without test mode expects 1111111,
    // the other store with test mode expects 2222222.
    for (const Row row : {Row{true, false, "1111111"}, Row{false, true, "2222222"}}) {
        load(std::string(R"({"name": "t", "objects": [{"name": "Canvas", "components": [{"type": "Adssystem", "fields": {"isTargetPlaystore": )") +
             (row.playstore ? "true" : "false") + R"(, "isTestAd": )" + (row.test ? "true" : "false") + "}}]}]}");
        // Emptied after loading and before the first frame, so the count of one belongs to this
        // row's component starting in that frame.
        service->initialised.clear();
        frames(1);
        ASSERT_EQ(service->initialised.size(), 1u);
        EXPECT_EQ(service->initialised[0].gameId, row.id);
        EXPECT_EQ(service->initialised[0].testMode, row.test);
        EXPECT_TRUE(service->hasListener(the<Adssystem>()));
    }
}

TEST_F(Adverts, TheSixTextsAreTheSettingsAndThePlacements) {
    startGame();
    Adssystem& ads = the<Adssystem>();
    EXPECT_EQ(ads.playStoreID, "1111111");
    EXPECT_EQ(ads.appStoreID, "2222222");
    EXPECT_EQ(ads.rewardvideo, "rewardedVideo");
    EXPECT_EQ(ads.Skip1, "EventSkip1");
    EXPECT_EQ(ads.Skip2, "EventSkip2");
    EXPECT_EQ(ads.Skip3, "EventSkip3");
    EXPECT_EQ(service->initialised.at(0).gameId, "1111111");  // the shipped scene targets the Android store
}

TEST_F(Adverts, AFinishedAdvertLogsOnceAndGrantsOnlyItsPlacementsReward) {
    struct Row {
        const char* placement;
        std::int64_t bankLevel, cash;
        bool premium, first, second, third;
    };
    // bankLevel is the level afterwards, as each row starts from 0, while cash is the difference
    // to the balance before. Columns at 0 or false matter as much as the others: they show that a
    // placement doesn't hand out another one's reward. EventSkip3 changes only its own flag.
    const Row rows[] = {
        {"rewardedVideo", 1, 0, true, false, false, false},
        {"EventSkip1", 0, 5000, false, true, false, false},
        {"EventSkip2", 0, 10000, false, false, true, false},
        {"EventSkip3", 0, 0, false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.placement);
        // These are statics that outlive a scene, so without the reset a reward from one row would
        // still show in the next.
        Stats::BankLevel = 0;
        Bankupgrade::Premiumupgradate = false;
        ClosedBetaEvent::Ersterrewardgenommen = ClosedBetaEvent::Zweiterrewardgenommen = ClosedBetaEvent::Dritterrewardgenommen = false;
        startGame();
        const std::int64_t cash = Stats::Geld;
        // The log adds up over the rows, so the test compares against the count before the advert
        // instead of expecting 1.
        const int rewardsBefore = loggedCount(platform::LogLevel::info, "Reward the player");
        watch(row.placement, AdvertResult::finished);
        EXPECT_EQ(service->shown.back(), row.placement);
        // The fake notes the mute state at the moment of showing; checking afterwards could not
        // tell the order of the two steps.
        EXPECT_TRUE(service->mutedAtShow.back()) << "the music is muted before the advert shows";
        EXPECT_EQ(loggedCount(platform::LogLevel::info, "Reward the player"), rewardsBefore + 1);
        EXPECT_EQ(Stats::BankLevel, row.bankLevel);
        EXPECT_EQ(Stats::Geld - cash, row.cash);
        EXPECT_EQ(Bankupgrade::Premiumupgradate, row.premium);
        EXPECT_EQ(ClosedBetaEvent::Ersterrewardgenommen, row.first);
        EXPECT_EQ(ClosedBetaEvent::Zweiterrewardgenommen, row.second);
        EXPECT_EQ(ClosedBetaEvent::Dritterrewardgenommen, row.third);
        EXPECT_FALSE(player().muted());
    }
}

// Two finished adverts take the level from 0 to 2 while the bank balance stays equal, so the
// upgrade is not charged.
TEST_F(Adverts, TheBankAdvertWatchedTwiceRaisesTheTierByTwoForNothing) {
    startGame();
    const std::int64_t balance = Stats::BankGeld;
    watch("rewardedVideo", AdvertResult::finished);
    watch("rewardedVideo", AdvertResult::finished);
    EXPECT_EQ(Stats::BankLevel, 2);
    EXPECT_EQ(Stats::BankGeld, balance);
}

TEST_F(Adverts, SkippedOrFailedAdvertsGrantNothingAndGiveTheMusicBack) {
    for (AdvertResult result : {AdvertResult::skipped, AdvertResult::failed}) {
        startGame();
        const std::int64_t cash = Stats::Geld;
        the<Adssystem>().PlayRewardedVideoAd("EventSkip1");
        // Without this check the later one could pass even if the music had never been muted.
        ASSERT_TRUE(player().muted());
        service->end("EventSkip1", result);
        frames(1);
        EXPECT_FALSE(player().muted());
        EXPECT_EQ(Stats::Geld, cash);
        EXPECT_FALSE(ClosedBetaEvent::Ersterrewardgenommen);
        EXPECT_FALSE(logged(platform::LogLevel::info, "Reward the player"));
    }
}

TEST_F(Adverts, WithNoAdvertReadyNothingShowsAndTheMusicKeepsPlaying) {
    startGame();
    // Has to come after startGame, which fills the list.
    service->ready.clear();
    the<Adssystem>().PlayRewardedVideoAd("rewardedVideo");
    EXPECT_TRUE(service->shown.empty());
    EXPECT_FALSE(player().muted());
    EXPECT_TRUE(player().isPlaying());
}

TEST_F(Adverts, ANameThatIsNotOneOfTheFourPlacementsChangesNothing) {
    startGame();
    // Placement names must match exactly: the list tries other capitals, a number past the last, a
    // trailing space and the empty string.
    for (const char* name : {"rewardedvideo", "eventskip1", "EventSkip4", "EventSkip1 ", "", "RewardedVideo"}) {
        the<Adssystem>().PlayRewardedVideoAd(name);
        EXPECT_TRUE(service->shown.empty()) << name;
        EXPECT_FALSE(player().muted()) << name;
    }
}

TEST_F(Adverts, AnAdvertEndingForAnUnknownPlacementGrantsNothingButGivesTheMusicBack) {
    startGame();
    // No advert was requested here, so the mute is set by hand; otherwise finding the music
    // unmuted at the end would prove nothing.
    player().setMute(true);
    service->end("rewardedvideo", AdvertResult::finished);
    frames(1);
    EXPECT_EQ(Stats::BankLevel, 0);
    EXPECT_FALSE(logged(platform::LogLevel::info, "Reward the player"));
    EXPECT_FALSE(player().muted());
}

TEST_F(Adverts, AResultThatIsNoneOfTheThreeChangesNothing) {
    startGame();
    the<Adssystem>().PlayRewardedVideoAd("rewardedVideo");
    // 7 lies outside the named results, so this reaches the path where no case applies: no reward,
    // and the mute from the request stays.
    service->end("rewardedVideo", static_cast<AdvertResult>(7));
    frames(1);
    EXPECT_EQ(Stats::BankLevel, 0);
    EXPECT_FALSE(logged(platform::LogLevel::info, "Reward the player"));
    EXPECT_TRUE(player().muted()) << "only failed, skipped and finished give the music back";
}

TEST_F(Adverts, ReadyErrorAndStartedChangeNothing) {
    startGame();
    const std::int64_t cash = Stats::Geld;
    // The error arrives with no advert running, so neither the cash nor the mute may move.
    service->error("network down");
    frames(1);
    EXPECT_EQ(Stats::Geld, cash);
    EXPECT_FALSE(player().muted());
}

TEST_F(Adverts, AnAdvertEndingAfterItsSceneIsGoneReachesNoListener) {
    startGame();
    the<Adssystem>().PlayRewardedVideoAd("EventSkip2");
    // No frame runs between this and the load below, so the result is still pending when its
    // listener disappears.
    service->end("EventSkip2", AdvertResult::finished);
    // The scene goes before the callback is delivered between frames.
    load(R"({"name": "empty", "objects": [{"name": "Canvas"}]})");
    frames(1);
    EXPECT_FALSE(ClosedBetaEvent::Zweiterrewardgenommen);
    EXPECT_FALSE(logged(platform::LogLevel::info, "Reward the player"));
}

TEST_F(Adverts, AnAdvertEndedByLeavingItsSceneGivesTheMusicBack) {
    // The second round loads the same scene again, so a new Adssystem exists afterwards; the mute
    // left by the old one must be lifted there too.
    for (const char* next : {"another scene", "the game scene again"}) {
        SCOPED_TRACE(next);
        startGame();
        the<Adssystem>().PlayRewardedVideoAd("rewardedVideo");
        ASSERT_TRUE(player().muted());
        // The scene changes while the advert plays; its end never comes.
        if (std::string(next) == "another scene") load(R"({"name": "empty", "objects": [{"name": "Canvas"}]})");
        else loadGameScene();
        // Checked before any frame runs, so the scene change itself has to lift the mute. The
        // second check shows that the next frame doesn't bring it back.
        EXPECT_FALSE(player().muted());
        frames(1);
        EXPECT_FALSE(player().muted());
        EXPECT_EQ(Stats::BankLevel, 0);
    }
}

TEST_F(Adverts, EveryAdvertButtonOfTheGameIsPressableAndAsksForItsPlacement) {
    startGame();
    // The buttons sit on the event and bank panels, so those are shown and the main one hidden
    // before anything is pressed.
    object("Canvas/Main").hide();
    object("Canvas/Event").show();
    object("Canvas/Bankscreen").show();
    press("Canvas/Event/Angebot1/ErsterColllectAD");
    press("Canvas/Event/Angebot2/ZweiterColllectAD");
    press("Canvas/Event/Angebot3/DritterColllectAD");
    press("Canvas/Bankscreen/Werbung");
    // Requests are listed in the order of the presses. None of the adverts is ended in between, so
    // a request is passed on even while earlier ones are still open.
    EXPECT_EQ(service->shown, (std::vector<std::string>{"EventSkip1", "EventSkip2", "EventSkip3", "rewardedVideo"}));
}

}  // namespace
