// The game (the text runner) against a real pfand-services: posts, ranks,
// unlocks, the cloud save followed to a second device and the conflict of two
// devices; the server down (the game plays on, the outbox is sent later, once)
// and the server killed in the middle of a request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "online/online_fixture.h"

namespace online_test {
namespace {

// A new game in English, signed in, its player named Jana on the settings screen.
const std::string kNewGame =
    "frames 2\nset FirstSteps.Anleitunggesehen true\npress Canvas/Spracheauswählen/Sprache1\nset Canvas/Einstellungen/Spieldienste/Nameeingabe text=\"Jana\"\nframes 1\n";

// The text of a label as `print` shows it.
std::string textOf(const std::string& output, const std::string& label) {
    const std::string shown = printed(output, label);
    const auto open = shown.find("text=\"");
    if (open == std::string::npos) return {};
    const auto close = shown.find('"', open + 6);
    return shown.substr(open + 6, close - open - 6);
}

std::string linkCodeOf(RunnerProcess& game) {
    const std::string out = game.step("call OnlineAccountScreen.open\ncall OnlineAccountScreen.showLinkCode\nframes 1\n"
                                      "print Canvas/Online/Konto/Code\n");
    return textOf(out, "Canvas/Online/Konto/Code");
}

std::string playerOf(RunnerProcess& game) {
    const std::string state = printed(game.step("print GameServices\n"), "GameServices");
    const auto at = state.find("player=");
    return at == std::string::npos ? "" : state.substr(at + 7, state.find(' ', at) - at - 7);
}

TEST_F(OnlineGame, PostRankUnlockAndTheCloudSaveFollowThePlayerToASecondDevice) {
    auto first = device("first");
    std::string out = first->step(kNewGame + "print GameServices\nlog\n");
    EXPECT_TRUE(contains(out, "Logged in successfully!")) << out;
    EXPECT_TRUE(contains(printed(out, "GameServices"), "online signed_in=true")) << out;
    const std::string player = playerOf(*first);

    out = first->step("set Stats.Geld 1234\nframes 1\ncall UIController.OnButtonPostToleaderboard\nframes 1\n"
                      "call UIController.OnButtonShowLeaderboard\nframes 1\nlog\n"
                      "print Canvas/Rangliste/Zeile1/Platz\nprint Canvas/Rangliste/Zeile1/Name\nprint Canvas/Rangliste/Zeile1/Punkte\n"
                      "print Canvas/Rangliste/Zeile1/Eigene\nprint Canvas/Rangliste/Zeile2\nprint Canvas/Rangliste/Spieler\n"
                      "print Canvas/Rangliste/Aelter\n");
    EXPECT_TRUE(contains(out, "game services: score 1234 posted to " + kBoard + " (rank 1, the player's post 1 there)")) << out;
    EXPECT_TRUE(contains(out, "Posted new score to leaderboard")) << out;
    EXPECT_TRUE(contains(out, "game services: achievement ACH_CASH_500_00001 unlocked")) << out;
    EXPECT_EQ(printed(out, "Canvas/Rangliste/Zeile1/Platz"), "shown=true active=true text=\"1.\"");
    EXPECT_EQ(printed(out, "Canvas/Rangliste/Zeile1/Name"), "shown=true active=true text=\"Jana\"");
    EXPECT_EQ(printed(out, "Canvas/Rangliste/Zeile1/Punkte"), "shown=true active=true text=\"1,234\u00a0€\"");
    EXPECT_EQ(printed(out, "Canvas/Rangliste/Zeile1/Eigene"), "shown=true active=true");
    EXPECT_EQ(printed(out, "Canvas/Rangliste/Zeile2"), "shown=false active=false");
    EXPECT_EQ(printed(out, "Canvas/Rangliste/Spieler"), "shown=true active=true text=\"1 player\"");
    EXPECT_TRUE(contains(printed(out, "Canvas/Rangliste/Aelter"), "shown=false")) << out;
    // The week and the day hold the same post.
    out = first->step("press Canvas/Rangliste/Zeitraum2\nframes 1\nprint Canvas/Rangliste/Zeile1/Punkte\nprint LeaderboardScreen.shownPeriod\n");
    EXPECT_EQ(printed(out, "Canvas/Rangliste/Zeile1/Punkte"), "shown=true active=true text=\"1,234\u00a0€\"");
    EXPECT_EQ(printed(out, "LeaderboardScreen.shownPeriod"), "2");

    // The server has it as the game said.
    const auto top = topPage("week");
    ASSERT_EQ(top["entries"].size(), 1u) << top;
    EXPECT_EQ(top["entries"][0]["display_name"], "Jana");
    EXPECT_EQ(top["entries"][0]["score"], "1234");
    const auto achievements = get("/v1/players/" + player + "/achievements");
    ASSERT_EQ(achievements["achievements"].size(), 1u) << achievements;
    EXPECT_EQ(achievements["achievements"][0]["id"], "ACH_CASH_500_00001");

    // The autosave goes to the cloud; the recovery code is shown once.
    out = first->step("set levelmanager.Level 4\nwait 61\nlog\nprint GameServices\ncall OnlineAccountScreen.open\n"
                      "print Canvas/Online/Status\nprint Canvas/Online/Konto/NurEinmal\n"
                      "print Canvas/Online/Konto/Wiederherstellungscode\n");
    const std::string recovery = textOf(out, "Canvas/Online/Konto/Wiederherstellungscode");
    ASSERT_FALSE(recovery.empty()) << out;
    EXPECT_TRUE(contains(out, "game services: cloud save version 1 written")) << out;
    EXPECT_TRUE(contains(printed(out, "GameServices"), "queued=0")) << out;
    EXPECT_EQ(printed(out, "Canvas/Online/Status"), "shown=true active=true text=\"Signed in as Jana (player " + player + ").\"");
    EXPECT_TRUE(contains(printed(out, "Canvas/Online/Konto/NurEinmal"), "shown=true active=true")) << out;
    out = first->step("call OnlineAccountScreen.open\nprint Canvas/Online/Konto/NurEinmal\n");
    EXPECT_TRUE(contains(printed(out, "Canvas/Online/Konto/NurEinmal"), "shown=false")) << out;
    const std::string code = linkCodeOf(*first);
    ASSERT_EQ(code.size(), 9u) << first->output();

    // A second device joins with the link code and continues from the cloud save.
    auto second = device("second");
    out = second->step(kNewGame + "call OnlineAccountScreen.open\ntype Canvas/Online/Konto/CodeEingabe " + code +
                       "\npress Canvas/Online/Konto/Verbinden\nframes 1\nprint Canvas/Online/Meldung\nprint Canvas/Cloudstand\n"
                       "print Canvas/Cloudstand/Cloud/Level\nprint Canvas/Cloudstand/Cloud/Bargeld\nprint Canvas/Cloudstand/Hier/Bargeld\n");
    EXPECT_EQ(printed(out, "Canvas/Online/Meldung"), "shown=true active=true text=\"This device now plays as Jana.\"") << out;
    EXPECT_EQ(printed(out, "Canvas/Cloudstand"), "shown=true active=true") << out;
    EXPECT_EQ(printed(out, "Canvas/Cloudstand/Cloud/Level"), "shown=true active=true text=\"4\"");
    EXPECT_EQ(printed(out, "Canvas/Cloudstand/Cloud/Bargeld"), "shown=true active=true text=\"1,234\u00a0€\"");
    EXPECT_EQ(printed(out, "Canvas/Cloudstand/Hier/Bargeld"), "shown=true active=true text=\"1\u00a0€\"");
    out = second->step("press Canvas/Cloudstand/Weiter\nframes 2\nprint Stats.Geld\nprint levelmanager.Level\nprint Toasts\n");
    EXPECT_EQ(printed(out, "Stats.Geld"), "1234") << out;
    EXPECT_EQ(printed(out, "levelmanager.Level"), "4");
    EXPECT_TRUE(contains(out, "success: Continued from the save of your other device. This game is kept as a backup.")) << out;
    EXPECT_EQ(playerOf(*second), player);
    // The code was for one use.
    auto third = device("third");
    out = third->step(kNewGame + "call OnlineAccountScreen.open\ntype Canvas/Online/Konto/CodeEingabe " + code +
                      "\npress Canvas/Online/Konto/Verbinden\nframes 1\nprint Canvas/Online/Meldung\n");
    EXPECT_EQ(printed(out, "Canvas/Online/Meldung"),
              "shown=true active=true text=\"This code does not work: it is wrong, already used or expired.\"")
        << out;
    EXPECT_NE(playerOf(*third), player);
    // As after a reinstall: the recovery code brings the player back, and a new one is shown in its place.
    out = third->step("call OnlineAccountScreen.open\ntype Canvas/Online/Konto/WiederEingabe " + recovery +
                      "\npress Canvas/Online/Konto/Zurueckholen\nframes 1\nprint Canvas/Online/Meldung\n"
                      "print Canvas/Online/Konto/Wiederherstellungscode\nprint Canvas/Cloudstand\n");
    EXPECT_EQ(printed(out, "Canvas/Online/Meldung"), "shown=true active=true text=\"Welcome back, Jana!\"") << out;
    const std::string renewed = textOf(out, "Canvas/Online/Konto/Wiederherstellungscode");
    EXPECT_FALSE(renewed.empty()) << out;
    EXPECT_NE(renewed, recovery);
    EXPECT_EQ(printed(out, "Canvas/Cloudstand"), "shown=true active=true") << out;
    EXPECT_EQ(playerOf(*third), player);
    EXPECT_EQ(third->finish(), 0) << third->output();
    // Shown, never kept in the clear: no file of the devices or the server holds either code.
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder_)) {
        if (!file.is_regular_file()) continue;
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(contains(bytes, recovery) || contains(bytes, renewed)) << file.path();
    }
    EXPECT_EQ(first->finish(), 0) << first->output();
    EXPECT_EQ(second->finish(), 0) << second->output();
}

TEST_F(OnlineGame, WhenTwoDevicesSavedInBetweenTheSaveWithTheMostProgressIsKept) {
    auto first = device("first");
    first->step(kNewGame + "set Stats.Geld 500\nwait 61\n");
    const std::string code = linkCodeOf(*first);
    auto second = device("second");
    std::string out = second->step(kNewGame + "call OnlineAccountScreen.open\ntype Canvas/Online/Konto/CodeEingabe " + code +
                                   "\ncall OnlineAccountScreen.linkThisDevice\nframes 1\npress Canvas/Cloudstand/Weiter\nframes 2\n"
                                   "print Stats.Geld\n");
    ASSERT_EQ(printed(out, "Stats.Geld"), "500") << out;

    // Both play on from the same cloud save; the first saves first, further on.
    out = first->step("set levelmanager.Level 7\nset Stats.Geld 7000\nwait 61\nlog\n");
    EXPECT_TRUE(contains(out, "game services: cloud save version 2 written")) << out;
    out = second->step("set Stats.Geld 99\nwait 61\nframes 2\nlog\nprint Stats.Geld\nprint levelmanager.Level\n");
    EXPECT_TRUE(contains(out, "another device wrote cloud save version 2")) << out;
    EXPECT_TRUE(contains(out, "cloud save: the save of another device (version 2) has more progress")) << out;
    EXPECT_TRUE(contains(out, "the game before it was kept as backup backup-")) << out;
    EXPECT_EQ(printed(out, "Stats.Geld"), "7000");
    EXPECT_EQ(printed(out, "levelmanager.Level"), "7");

    // Now the second one has come further when the first saves in between: its own stays.
    out = first->step("set levelmanager.Level 8\nwait 61\nlog\n");
    EXPECT_TRUE(contains(out, "game services: cloud save version 3 written")) << out;
    out = second->step("set levelmanager.Level 9\nwait 61\nlog\nprint levelmanager.Level\nprint GameServices\n");
    EXPECT_TRUE(contains(out, "cloud save: this game has the most progress; it replaces version 3, which stays restorable")) << out;
    EXPECT_TRUE(contains(out, "game services: cloud save version 4 written")) << out;
    EXPECT_EQ(printed(out, "levelmanager.Level"), "9");
    EXPECT_EQ(second->finish(), 0) << second->output();

    // The first device's next start, without the server, is played offline; once
    // the server is back the game signs in and offers the newer save, as a start would.
    EXPECT_EQ(first->finish(), 0) << first->output();
    stopServer();
    first = device("first");
    out = first->step("frames 2\npress Canvas/Weiter/Offline\nframes 2\nprint Canvas/Cloudstand\n");
    EXPECT_EQ(printed(out, "Canvas/Cloudstand"), "shown=false active=false") << out;
    startServer();
    out = first->step("wait 61\nprint Canvas/Cloudstand\nprint Canvas/Cloudstand/Cloud/Level\nprint Canvas/Cloudstand/Hier/Level\n"
                      "press Canvas/Cloudstand/Behalten\nframes 1\nlog\nprint GameServices\n");
    EXPECT_EQ(printed(out, "Canvas/Cloudstand"), "shown=true active=true") << out;
    EXPECT_EQ(printed(out, "Canvas/Cloudstand/Cloud/Level"), "shown=true active=true text=\"9\"");
    EXPECT_EQ(printed(out, "Canvas/Cloudstand/Hier/Level"), "shown=true active=true text=\"8\"");
    // Kept: this game replaces the newer one, which stays on the server as an older version.
    EXPECT_TRUE(contains(out, "game services: cloud save version 5 written")) << out;
}

TEST_F(OnlineGame, WhileTheServerIsDownTheGamePlaysOnAndTheOutboxIsSentLaterOnce) {
    auto game = device("game");
    std::string out = game->step(kNewGame + "set Stats.Geld 1000\ncall UIController.OnButtonPostToleaderboard\nframes 1\n"
                                 "call UIController.OnButtonShowLeaderboard\nframes 1\nlog\n");
    ASSERT_TRUE(contains(out, "score 1000 posted to " + kBoard + " (rank 1, the player's post 1 there)")) << out;

    stopServer();
    out = game->step("set Stats.Geld 2000\ncall UIController.OnButtonPostToleaderboard\nframes 1\nset Stats.Geld 1000000\nframes 1\n"
                     "wait 61\nprint GameServices\nprint Toasts\ncall UIController.OnButtonShowLeaderboard\nframes 1\n"
                     "print Canvas/Rangliste/Zeile1/Punkte\nprint Canvas/Rangliste/Aelter\nlog\n");
    EXPECT_TRUE(contains(out, "Unable to post new score to leaderboard")) << out;
    EXPECT_TRUE(contains(printed(out, "GameServices"), "queued=3 (scores=1 unlocks=1 saves=1 names=0)")) << out;
    EXPECT_TRUE(contains(out, "info: Offline: your progress is sent as soon as the server can be reached.")) << out;
    // The page kept from before, saying so.
    EXPECT_EQ(printed(out, "Canvas/Rangliste/Zeile1/Punkte"), "shown=true active=true text=\"1,000\u00a0€\"");
    EXPECT_TRUE(contains(printed(out, "Canvas/Rangliste/Aelter"), "shown=true active=true text=\"Page kept from ")) << out;

    // The server is back: the outbox goes out by itself, in order, each once.
    startServer();
    out = game->step("wait 150\nlog\nprint GameServices\nprint Toasts\n");
    EXPECT_TRUE(contains(out, "score 2000 posted to " + kBoard + " (rank 1, the player's post 2 there)")) << out;
    EXPECT_TRUE(contains(out, "achievement ACH_CASH_1M_000001 unlocked")) << out;
    EXPECT_TRUE(contains(out, "cloud save version 1 written")) << out;
    EXPECT_TRUE(contains(printed(out, "GameServices"), "queued=0")) << out;
    EXPECT_TRUE(contains(out, "success: Back online: everything that was waiting has been sent.")) << out;
    EXPECT_EQ(topPage()["entries"][0]["score"], "2000");
    // Each unlock once on the server, the one made offline included.
    const auto unlocked = get("/v1/players/" + playerOf(*game) + "/achievements")["achievements"];
    EXPECT_EQ(unlocked.size(), 2u) << unlocked;
    EXPECT_EQ(game->finish(), 0) << game->output();

    // A start while the server is down: the sign-in scene offers Retry and Play offline.
    stopServer();
    game = device("game");
    out = game->step("frames 2\nprint Canvas/Status\nprint Canvas/Weiter\npress Canvas/Weiter/Nochmal\nframes 1\nprint Canvas/Weiter\n"
                     "press Canvas/Weiter/Offline\nframes 2\nset Stats.Geld 3000\ncall UIController.OnButtonPostToleaderboard\n"
                     "frames 1\nprint GameServices\n");
    EXPECT_EQ(printed(out, "Canvas/Status"), "shown=true active=true text=\"Could not login. Turn on Internet?\"") << out;
    EXPECT_EQ(printed(out, "Canvas/Weiter"), "shown=true active=true");
    EXPECT_TRUE(contains(printed(out, "GameServices"), "signed_in=false")) << out;
    EXPECT_TRUE(contains(printed(out, "GameServices"), "scores=1")) << out;
    EXPECT_EQ(game->finish(), 0) << game->output();
    // The next start with the server sends what waited.
    startServer();
    game = device("game");
    out = game->step("frames 2\nlog\nprint GameServices\n");
    EXPECT_TRUE(contains(out, "score 3000 posted to " + kBoard + " (rank 1, the player's post 3 there)")) << out;
    EXPECT_TRUE(contains(printed(out, "GameServices"), "queued=0")) << out;
}

TEST_F(OnlineGame, APostWhoseServerIsKilledMidRequestIsSentAgainAndCountedOnce) {
    auto game = device("game");
    game->step(kNewGame);
    // Killed once the server has stored the post and answered, and once as soon as the post reached it.
    for (const bool afterTheAnswer : {true, false}) {
        SCOPED_TRACE(afterTheAnswer ? "after the answer" : "before the answer");
        std::atomic<bool> killed{false};
        proxy_.setHook([&, afterTheAnswer](const std::string& request, bool answered) {
            if (killed || answered != afterTheAnswer || request.rfind("POST /v1/leaderboards/", 0) != 0) return TcpProxy::Action::pass;
            killed = true;
            killServer();
            startServer();
            return TcpProxy::Action::breakOff;
        });
        const std::string cash = afterTheAnswer ? "5000" : "6000";
        std::string out = game->step("set Stats.Geld " + cash + "\ncall UIController.OnButtonPostToleaderboard\nframes 1\nlog\n"
                                     "print GameServices\n");
        EXPECT_TRUE(killed);
        EXPECT_TRUE(contains(out, "Unable to post new score to leaderboard")) << out;
        EXPECT_TRUE(contains(printed(out, "GameServices"), "scores=1")) << out;
        proxy_.setHook(nullptr);
        out = game->step("wait 5\nlog\nprint GameServices\n");
        EXPECT_TRUE(contains(out, "score " + cash + " posted to " + kBoard + " (rank 1, the player's post " +
                                      (afterTheAnswer ? "1" : "2") + " there)"))
            << out;
        if (afterTheAnswer) {
            EXPECT_TRUE(contains(out, "the server had it already, its answer was lost")) << out;
        }
        EXPECT_TRUE(contains(printed(out, "GameServices"), "queued=0")) << out;
    }
    EXPECT_EQ(topPage()["entries"][0]["score"], "6000");
}

}  // namespace
}  // namespace online_test
