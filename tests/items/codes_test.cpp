// Redeem codes on the shipped scene, with the shipped settings.
#include <string>

#include "core/Stats.h"
#include "items/codemanager.h"
#include "items_fixture.h"
#include "platform/settings.h"

namespace {

// Starts each test on the opened code screen with one frame already run, so the redeeming
// component has copied the field once before a test types anything.
class Codes : public items_testing::ItemsScene {
protected:
    void SetUp() override {
        ItemsScene::SetUp();
        openScreen("Canvas/Codes");
        frames(1);
    }

    // Types the text into the field, lets a frame copy it, and confirms.
    void redeem(const std::string& text) {
        // The order matters: confirming uses the text copied in the last frame, so without the
        // frame between, the press would judge the previous text.
        input("Canvas/Codes/Codefeld").setText(text);
        frames(1);
        press("Canvas/Codes/Bestaetigen");
    }
    // The first code has no effect but its log line, so counting those lines is how the tests see
    // it redeemed.
    int quirlLines() const { return loggedCount(platform::LogLevel::info, "Geheimcode eingelöst"); }
    // Dereferences the setting directly, so it may be used only where the shipped settings are
    // loaded.
    std::string achievement() const { return *platform::settings().text("achievement_code"); }
};

TEST_F(Codes, EachCodeWorksOnce) {
    const std::int64_t cash = Stats::Geld;
    // The second round repeats all three codes and must add nothing: one log line, 100 cash rather
    // than 200, and a single unlock request.
    for (int round = 0; round < 2; ++round) {
        redeem("Quirl");
        redeem("Greetingbag6047");
        redeem("Murmel");
    }
    EXPECT_EQ(quirlLines(), 1);
    EXPECT_EQ(Stats::Geld, cash + 100);
    EXPECT_EQ(services->unlockRequests(), std::vector<std::string>{achievement()});
    // These flags start out true and turn false once their code is used.
    EXPECT_FALSE(codemanager::Quirlerstmal);
    EXPECT_FALSE(codemanager::Greetingbagerstmal);
    EXPECT_FALSE(codemanager::Murmelerstmal);
    // Confirming leaves the text in the field.
    EXPECT_EQ(input("Canvas/Codes/Codefeld").text(), "Murmel");
}

TEST_F(Codes, OnlyTheExactTextIsAccepted) {
    const std::int64_t cash = Stats::Geld;
    // Neither case nor blanks are forgiven: each entry differs from a real code by letter case, a
    // blank or tab, or a missing part, and the empty text is tried as well.
    for (const char* text : {"quirl", "QUIRL", " Quirl", "Quirl ", "Greetingbag6047 ", "greetingbag6047", "Greetingbag",
                             "murmel", "Murmel\t", ""}) {
        redeem(text);
    }
    EXPECT_EQ(quirlLines(), 0);
    EXPECT_EQ(Stats::Geld, cash);
    EXPECT_TRUE(services->unlockRequests().empty());
    EXPECT_TRUE(codemanager::Quirlerstmal && codemanager::Greetingbagerstmal && codemanager::Murmelerstmal);
}

// Each test is a fresh program run: the first code is redeemable again and
// only writes its line.
TEST_F(Codes, QuirlIsRedeemableInEveryRunAndOnlyLogs) {
    EXPECT_TRUE(codemanager::Quirlerstmal);
    const std::int64_t cash = Stats::Geld;
    redeem("Quirl");
    EXPECT_EQ(quirlLines(), 1);
    EXPECT_EQ(Stats::Geld, cash);
    EXPECT_TRUE(services->unlockRequests().empty());
}

TEST_F(Codes, MurmelWhileSignedOutIsUsedUpWithoutAnUnlock) {
    // Signed out, the request is still recorded, but nothing is unlocked. The code is spent all
    // the same, so signing in afterwards does not make it redeemable again within this run.
    ASSERT_FALSE(services->signedIn());
    redeem("Murmel");
    EXPECT_FALSE(codemanager::Murmelerstmal);
    EXPECT_EQ(services->unlockRequests(), std::vector<std::string>{achievement()});
    EXPECT_TRUE(services->unlocked().empty());
}

TEST_F(Codes, MurmelWhileSignedInUnlocksTheAchievement) {
    // Signing in needs no callback here; null is accepted, and the unlock below shows that the
    // player is signed in.
    services->authenticate(nullptr);
    redeem("Murmel");
    EXPECT_EQ(services->unlocked(), std::set<std::string>{achievement()});
    EXPECT_EQ(achievement().size(), 18u);
}

TEST_F(Codes, TheCodeIsTheTextOfTheLastFrame) {
    // Calls the handler directly, because redeem() would run a frame in between. The first click
    // still sees the text from before this line; after one frame the second click sees the code
    // and uses it up.
    input("Canvas/Codes/Codefeld").setText("Greetingbag6047");
    the<codemanager>().klick();  // no frame yet has copied the field
    EXPECT_TRUE(codemanager::Greetingbagerstmal);
    frames(1);
    the<codemanager>().klick();
    EXPECT_FALSE(codemanager::Greetingbagerstmal);
}

}  // namespace

namespace {

// No settings loaded: every code and the achievement identifier are missing.
class CodesWithoutSettings : public items_testing::ItemsScene {
protected:
    // Does not call the base SetUp, so it does by hand what these tests need: install the
    // services, then load the scene. The plain pointer is taken before ownership moves away, and
    // it stays usable while those services are installed.
    void SetUp() override {
        auto owned = std::make_unique<platform::LocalGameServices>();
        services = owned.get();
        platform::setGameServices(std::move(owned));
        // Set by hand so that one code can be redeemed while the achievement identifier is still
        // missing.
        platform::settings().set("code_murmel", "Murmel");
        loadGameScene();
        openScreen("Canvas/Codes");
        frames(1);
    }
};

TEST_F(CodesWithoutSettings, AMissingCodeIsReportedAndAnEmptyFieldRedeemsNothing) {
    EXPECT_TRUE(logged(platform::LogLevel::warning, "setting \"code_quirl\" is missing in settings.json; that code cannot be redeemed"));
    EXPECT_TRUE(logged(platform::LogLevel::warning,
                       "setting \"achievement_code\" is missing in settings.json; the code achievement cannot be unlocked"));
    const std::int64_t cash = Stats::Geld;
    // The field is empty and two codes are missing. A missing code must not be treated as an empty
    // text, or this press would redeem both.
    press("Canvas/Codes/Bestaetigen");
    EXPECT_TRUE(codemanager::Quirlerstmal && codemanager::Greetingbagerstmal);
    EXPECT_EQ(Stats::Geld, cash);

    input("Canvas/Codes/Codefeld").setText("Murmel");
    frames(1);
    press("Canvas/Codes/Bestaetigen");
    // The code itself is accepted and used up; without an identifier no request reaches the
    // services, and a warning is logged instead.
    EXPECT_FALSE(codemanager::Murmelerstmal);
    EXPECT_TRUE(services->unlockRequests().empty());
    EXPECT_TRUE(logged(platform::LogLevel::warning, "no achievement identifier set; nothing unlocked"));
}

}  // namespace
