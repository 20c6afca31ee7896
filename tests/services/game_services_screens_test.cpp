// The game's side of the game services in the shipped game scene: the cash
// achievements of UIController every frame, the leaderboard buttons, the
// leaderboard and achievements screens, and the settings screen that holds them.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Stats.h"
#include "platform/music_player.h"
#include "platform/settings.h"
#include "platform/game_services/sqlite_game_services.h"
#include "services/MusicScript.h"
#include "services/LeaderboardScreen.h"
#include "services/PlayGamesController.h"
#include "services/PlayerName.h"
#include "support/scene_fixture.h"
#include "support/temp_data_folder.h"

namespace {

using platform::LogLevel;

const std::string kBoard = "LB_MOST_MONEY_0001";
const std::string kCash500 = "ACH_CASH_500_00001";
const std::string kCash1000000 = "ACH_CASH_1M_000001";
const std::string kCode = "ACH_CODE_MURMEL_01";

class GameServicesScreens : public testing_support::SceneFixture {
protected:
    // The settings file is loaded before each test, ahead of any scene or provider the test body
    // creates.
    void SetUp() override { platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json"); }

    // Installs services that record each request and signs them in without a callback. The
    // reference is valid until other services are installed, so a test that loops must fetch a new
    // one each time.
    platform::LocalGameServices& standIn() {
        auto owned = std::make_unique<platform::LocalGameServices>();
        auto* services = owned.get();
        platform::setGameServices(std::move(owned));
        services->authenticate(nullptr);
        return *services;
    }
    // Builds a provider for the player but neither signs it in nor installs it, which the
    // signed-out test relies on. Its clock reads the fixture's now at each call, so moving now
    // also moves the time for a provider that already exists.
    std::unique_ptr<platform::SqliteGameServices> provider(const std::string& player) {
        return std::make_unique<platform::SqliteGameServices>(platform::SqliteGameServices::Options{
            folder.path() / "game-services" / "local.sqlite", player, [this] { return now; }});
    }
    // The device's provider for player, signed in and installed; the save
    // holds the same name, which the game scene gives the provider again.
    platform::SqliteGameServices& device(const std::string& player = "Carla") {
        PlayerName::Spielername = player;
        auto owned = provider(player);
        auto* services = owned.get();
        platform::setGameServices(std::move(owned));
        services->authenticate(nullptr);
        EXPECT_TRUE(services->signedIn());
        return *services;
    }
    // Another player of this device posts their best before.
    void earlierPlayer(const std::string& player, std::int64_t score) {
        // This provider is never installed: it posts straight to the shared file, dated with the
        // current now, and is gone when the method returns.
        auto other = provider(player);
        other->authenticate(nullptr);
        other->reportScore(score, kBoard, nullptr);
    }
    // Switches the screens directly instead of going through the menu; the last test here takes
    // the player's way.
    void openSettings() {
        object("Canvas/Main").hide();
        object("Canvas/Einstellungen").show();
    }
    // Reads one column of a leaderboard line; lines count from 1, as the object names do.
    std::string row(int line, const std::string& part) {
        return label("Canvas/Rangliste/Zeile" + std::to_string(line) + "/" + part).text();
    }

    TempDataFolder folder;
    // Seconds, so a day is 86400. The dates expected on the screens are derived from this value.
    std::int64_t now = 1766577600;  // 2025-12-24 12:00 UTC
};

TEST_F(GameServicesScreens, CashAchievementsAreRequestedInEveryFrameTheCashHoldsThem) {
    struct Case {
        std::int64_t cash;
        std::vector<std::string> perFrame;
    };
    // The cases sit on both sides of each threshold: 499 asks for nothing, 500 for the first
    // achievement, and 999999 still for that one alone.
    for (const Case& c : {Case{499, {}}, Case{500, {kCash500}}, Case{999999, {kCash500}},
                          Case{1000000, {kCash500, kCash1000000}}}) {
        SCOPED_TRACE(c.cash);
        // New services for each case, so the recorded requests start empty.
        auto& services = standIn();
        loadGameScene();
        // Set after the load and right before the counted frames, so that exactly three frames see
        // this cash.
        Stats::Geld = c.cash;
        frames(3);
        std::vector<std::string> expected;
        // Requests are expected frame by frame and in order: at 1000000 that makes six entries,
        // the 500 achievement before the million one, three times over.
        for (int frame = 0; frame < 3; ++frame) expected.insert(expected.end(), c.perFrame.begin(), c.perFrame.end());
        EXPECT_EQ(services.unlockRequests(), expected);
    }
}

TEST_F(GameServicesScreens, AFallOfTheCashStopsTheRequestsAndUndoesNoUnlock) {
    auto& services = standIn();
    loadGameScene();
    Stats::Geld = 500;
    frames(1);
    Stats::Geld = 10;
    frames(5);
    // One frame at 500 gives one request, and the five frames at 10 add none.
    EXPECT_EQ(services.unlockRequests(), std::vector<std::string>{kCash500});
    EXPECT_EQ(services.unlocked(), std::set<std::string>{kCash500});
}

TEST_F(GameServicesScreens, AfterTheUnlockTheRequestsOfEveryFrameCostNoDatabaseWork) {
    auto& services = device();
    loadGameScene();
    frames(1);
    // Measured after the first frame, so the statements for signing in and loading the scene are
    // not counted.
    const auto idle = services.statementsRun();
    Stats::Geld = 500;
    frames(1);
    // The frame that first sees 500 runs a single statement, the unlock itself.
    EXPECT_EQ(services.statementsRun(), idle + 1);
    frames(120);
    EXPECT_EQ(services.statementsRun(), idle + 1);
    Stats::Geld = 1000000;
    frames(60);
    // At 1000000 both achievements are asked for in each of the 60 frames, yet just the new one
    // reaches the database, once.
    EXPECT_EQ(services.statementsRun(), idle + 2);
}

TEST_F(GameServicesScreens, ThePostButtonPostsTheCashOnHandAlsoZero) {
    auto& services = standIn();
    loadGameScene();
    openSettings();
    Stats::Geld = 0;
    // The bank balance differs from the cash so that posting the wrong one, or the sum, would show
    // up as a score other than 0.
    Stats::BankGeld = 5000;
    press("Canvas/Einstellungen/Spieldienste/PunktePosten");
    ASSERT_EQ(services.scores().size(), 1u);
    EXPECT_EQ(services.scores()[0].score, 0);
    EXPECT_EQ(services.scores()[0].leaderboardId, kBoard);
    // Exactly two lines: a warning or error logged on the way would fail here, before the lines
    // are indexed.
    ASSERT_EQ(log->lines().size(), 2u);
    EXPECT_EQ(log->lines()[0], (platform::LogLine{LogLevel::info, "Posting score to leaderboard"}));
    EXPECT_EQ(log->lines()[1], (platform::LogLine{LogLevel::info, "Posted new score to leaderboard"}));
}

TEST_F(GameServicesScreens, TheLeaderboardScreenRanksThePlayersAndMarksTheOwnLine) {
    // Both rivals post before Carla's provider is installed; all three use the same file, so her
    // screen finds their scores.
    earlierPlayer("Anna", 900);
    earlierPlayer("Bert", 300);
    device("Carla");
    loadGameScene();
    openSettings();
    Stats::Geld = 500;
    press("Canvas/Einstellungen/Spieldienste/PunktePosten");
    press("Canvas/Einstellungen/Spieldienste/RanglisteZeigen");
    EXPECT_TRUE(logged(LogLevel::info, "Show Leaderboard"));
    ASSERT_TRUE(object("Canvas/Rangliste").active());
    // The amounts have a no-break space before the euro sign; an ordinary space would not compare
    // equal.
    const std::vector<std::vector<std::string>> expected = {
        {"1.", "Anna", "900\u00a0€", "24.12.2025"}, {"2.", "Carla", "500\u00a0€", "24.12.2025"}, {"3.", "Bert", "300\u00a0€", "24.12.2025"}};
    for (int line = 1; line <= 3; ++line) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(object("Canvas/Rangliste/Zeile" + std::to_string(line)).active());
        EXPECT_EQ((std::vector<std::string>{row(line, "Platz"), row(line, "Name"), row(line, "Punkte"), row(line, "Datum")}),
                  expected[static_cast<std::size_t>(line - 1)]);
        EXPECT_EQ(object("Canvas/Rangliste/Zeile" + std::to_string(line) + "/Eigene").active(), line == 2);
    }
    EXPECT_FALSE(object("Canvas/Rangliste/Zeile4").shown());
    EXPECT_FALSE(object("Canvas/Rangliste/Leer").shown());
    EXPECT_FALSE(object("Canvas/Rangliste/Abgemeldet").shown());
    press("Canvas/Rangliste/Zurueck");
    EXPECT_FALSE(object("Canvas/Rangliste").shown());
    EXPECT_TRUE(object("Canvas/Einstellungen").active());
}

TEST_F(GameServicesScreens, AnOwnLineBelowTheShownLinesIsShownBetweenItsNeighboursAfterAGap) {
    struct Case {
        int others;      // players above and below: 1000, 2000, ... each
        std::int64_t own;
        std::vector<std::string> lastThree;  // lines 6 to 8
        std::string ownRank;
    };
    for (const Case& c : {Case{9, 1, {"Player 2", "Player 1", "Carla"}, "10."},
                          Case{12, 2500, {"Player 3", "Carla", "Player 2"}, "11."}}) {
        SCOPED_TRACE(c.others);
        // A board of this case alone.
        platform::setGameServices(nullptr);
        std::filesystem::remove_all(folder.path() / "game-services");
        for (int i = 1; i <= c.others; ++i) earlierPlayer("Player " + std::to_string(i), 1000 * i);
        device("Carla");
        loadGameScene();
        PlayGamesController::PostToLeaderboard(c.own);
        PlayGamesController::ShowLeaderboardUI();
        EXPECT_EQ(row(1, "Name"), "Player " + std::to_string(c.others));
        EXPECT_EQ(row(5, "Name"), "Player " + std::to_string(c.others - 4));
        EXPECT_TRUE(object("Canvas/Rangliste/Luecke").active());
        for (int line = 6; line <= 8; ++line) EXPECT_EQ(row(line, "Name"), c.lastThree[static_cast<std::size_t>(line - 6)]);
        // She is in the middle of the last three lines when someone ranks below her, and on the
        // last when nobody does.
        const int ownLine = c.lastThree[1] == "Carla" ? 7 : 8;
        EXPECT_EQ(row(ownLine, "Platz"), c.ownRank);
        EXPECT_TRUE(object("Canvas/Rangliste/Zeile" + std::to_string(ownLine) + "/Eigene").active());
    }
}

TEST_F(GameServicesScreens, TheWeekAndTheDayShowOnlyTheirOwnPosts) {
    earlierPlayer("Anna", 9000);  // 2025-12-24, a Wednesday
    now += 2 * 86400;             // Friday
    earlierPlayer("Bert", 5000);
    // Bert's post is three days old and Anna's five. Both would fall within the last seven days,
    // so the week view must go by calendar weeks that begin on Monday to leave them out.
    now += 3 * 86400;             // the Monday after
    device("Carla");
    loadGameScene();
    PlayGamesController::PostToLeaderboard(100);
    PlayGamesController::ShowLeaderboardUI();
    EXPECT_EQ(row(1, "Name"), "Anna");
    EXPECT_EQ(row(3, "Name"), "Carla");
    // The screen opens on period 0, which covers all posts; 1 is the week and 2 the day.
    EXPECT_TRUE(object("Canvas/Rangliste/Zeitraum0").active());
    press("Canvas/Rangliste/Zeitraum1");
    EXPECT_EQ(row(1, "Name"), "Carla");
    EXPECT_FALSE(object("Canvas/Rangliste/Zeile2").shown());
    press("Canvas/Rangliste/Zeitraum2");
    EXPECT_EQ(row(1, "Name"), "Carla");
    EXPECT_EQ(LeaderboardScreen::shownPeriod, 2);
    EXPECT_FALSE(object("Canvas/Rangliste/Luecke").active());
    EXPECT_FALSE(object("Canvas/Rangliste/Aelter").active());
}

TEST_F(GameServicesScreens, AnEmptyLeaderboardSaysSo) {
    device();
    loadGameScene();
    PlayGamesController::ShowLeaderboardUI();
    EXPECT_TRUE(object("Canvas/Rangliste/Leer").active());
    EXPECT_FALSE(object("Canvas/Rangliste/Zeile1").shown());
}

TEST_F(GameServicesScreens, SignedOutTheScreensSayNotSignedInAndPostsFail) {
    // Installed without authenticate(), so the game runs with services that are present but signed
    // out.
    platform::setGameServices(provider("Carla"));
    loadGameScene();
    openSettings();
    // Enough cash for the 500 achievement; the check at the end shows that the frames unlocked
    // nothing while signed out.
    Stats::Geld = 600;
    frames(2);
    press("Canvas/Einstellungen/Spieldienste/PunktePosten");
    EXPECT_TRUE(logged(LogLevel::error, "Unable to post new score to leaderboard"));
    press("Canvas/Einstellungen/Spieldienste/RanglisteZeigen");
    EXPECT_TRUE(object("Canvas/Rangliste/Abgemeldet").active());
    // The two notices exclude each other: signed out must not look like a board without scores.
    EXPECT_FALSE(object("Canvas/Rangliste/Leer").shown());
    press("Canvas/Rangliste/Zurueck");
    press("Canvas/Einstellungen/Spieldienste/ErfolgeZeigen");
    EXPECT_TRUE(object("Canvas/Erfolge/Abgemeldet").active());
    EXPECT_TRUE(object("Canvas/Erfolge/Erfolg500/Offen").active());
}

TEST_F(GameServicesScreens, TheAchievementsScreenListsAllThreeWithStateAndDate) {
    device();
    loadGameScene();
    Stats::Geld = 500;
    // One frame is needed for the cash check to unlock the achievement before the screen is
    // opened.
    frames(1);
    openSettings();
    press("Canvas/Einstellungen/Spieldienste/ErfolgeZeigen");
    ASSERT_TRUE(object("Canvas/Erfolge").active());
    EXPECT_FALSE(object("Canvas/Erfolge/Abgemeldet").shown());
    EXPECT_TRUE(object("Canvas/Erfolge/Erfolg500/Erreicht").active());
    EXPECT_FALSE(object("Canvas/Erfolge/Erfolg500/Offen").shown());
    EXPECT_EQ(label("Canvas/Erfolge/Erfolg500/Datum").text(), "24.12.2025");
    for (const char* locked : {"Erfolg1000000", "ErfolgCode"}) {
        EXPECT_TRUE(object(std::string("Canvas/Erfolge/") + locked + "/Offen").active()) << locked;
        // A locked achievement keeps an empty date, not a placeholder.
        EXPECT_EQ(label(std::string("Canvas/Erfolge/") + locked + "/Datum").text(), "") << locked;
    }
    press("Canvas/Erfolge/Zurueck");
    // The redeem code's achievement shows the next time the screen opens.
    PlayGamesController::GetAchievment(kCode);
    press("Canvas/Einstellungen/Spieldienste/ErfolgeZeigen");
    EXPECT_TRUE(object("Canvas/Erfolge/ErfolgCode/Erreicht").active());
}

TEST_F(GameServicesScreens, TheSettingsScreenIsReachedFromTheMenuAndDrivesTheMusic) {
    standIn();
    loadGameScene();
    frames(1);
    // A new game starts on the language panel, which has to be answered before the menu can be
    // used.
    chooseFirstLanguage();
    press("Canvas/Main/Menu/ZuDenEinstellungen");
    ASSERT_TRUE(object("Canvas/Einstellungen").active());
    EXPECT_FALSE(object("Canvas/Main").shown());
    EXPECT_TRUE(object("Canvas/Einstellungen/Sprache").active());
    slider("Canvas/Einstellungen/Musik/Lautstaerke").setValue(0.6f);
    // The slider's value is expected in the music script after a frame has run.
    frames(1);
    EXPECT_FLOAT_EQ(MusicScript::Musiklaut, 0.6f);
    auto& player = dynamic_cast<platform::HeadlessMusicPlayer&>(platform::musicPlayer());
    // Compared as a difference, because the music may have been started before this point.
    const int starts = player.starts();
    press("Canvas/Einstellungen/Musik/Neustart");
    EXPECT_EQ(player.starts(), starts + 1);
    EXPECT_TRUE(player.isPlaying());
    press("Canvas/Einstellungen/Zurueck");
    EXPECT_TRUE(object("Canvas/Main").active());
    EXPECT_FALSE(object("Canvas/Einstellungen").shown());
}

}  // namespace
