// Sign-in: both forms with their log lines and the switch to the game scene,
// the first form's client kept for the process, failure staying on the scene
// with its message, and the way on after a failure (retry, play offline).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/game_services/game_services.h"
#include "platform/settings.h"
#include "services/GPGSAuthentication.h"
#include "support/scene_fixture.h"

namespace {

using platform::LogLevel;

// What differs between the two sign-in components; each SignIn test runs once for each of them.
struct Form {
    const char* component;
    const char* successLine;
    bool debugLog;  // only the first form turns on the client's debug log
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Form's namespace.
// Without it a failing test would print the struct as raw bytes.
void PrintTo(const Form& form, std::ostream* out) { *out << form.component; }

// Builds a small scene around one component, whose name goes in three times: as the type and in
// the calls of both buttons. It is inserted unescaped, so it must not contain quotes. Weiter
// starts hidden, so finding it active later shows that the component revealed it.
std::string signInScene(const std::string& component) {
    return R"({"name": "signin", "objects": [{"name": "Canvas", "components": [
        {"type": ")" + component + R"(", "fields": {"mainText": "Canvas/Status", "failureButtons": "Canvas/Weiter"}}],
        "children": [{"name": "Status", "kind": "label"},
          {"name": "Weiter", "shown": false, "children": [
            {"name": "Nochmal", "kind": "button", "onPress": [{"call": ")" + component + R"(.retry", "on": "Canvas"}]},
            {"name": "Offline", "kind": "button", "onPress": [{"call": ")" + component + R"(.playOffline", "on": "Canvas"}]}]}]}]})";
}

// The shipped settings and an in-memory stand-in for the game services.
class WithStandIn : public testing_support::SceneFixture {
protected:
    // Settings and services are in place before a test loads a scene, because the form signs in as
    // soon as the scene's first frame runs. The platform owns the services object and services
    // only borrows it.
    void SetUp() override {
        platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
        auto owned = std::make_unique<platform::LocalGameServices>();
        services = owned.get();
        platform::setGameServices(std::move(owned));
    }
    // In these tests 0 is the sign-in scene and 1 the game scene.
    int sceneIndex() const { return loop.scene()->index; }

    platform::LocalGameServices* services = nullptr;
};

class SignIn : public WithStandIn, public ::testing::WithParamInterface<Form> {
protected:
    void loadForm() { load(signInScene(GetParam().component), 0); }
};

TEST_P(SignIn, SuccessLogsTheFormsLineAndLoadsTheGameSceneInTheNextFrame) {
    loadForm();
    frames(1);
    EXPECT_TRUE(logged(LogLevel::info, GetParam().successLine));
    // Stops the test here if there is no configuration, since the next line reads element 0.
    ASSERT_EQ(services->configs().size(), 1u);
    EXPECT_EQ(services->configs()[0].debugLog, GetParam().debugLog);
    EXPECT_EQ(services->authentications(), 1);
    // The answer is already in, yet the scene stays for the rest of this frame; the switch shows
    // after the next one.
    EXPECT_EQ(sceneIndex(), 0);
    frames(1);
    EXPECT_EQ(sceneIndex(), 1);
    EXPECT_NE(loop.scene()->find("Canvas/HUD"), nullptr);
    EXPECT_FALSE(logged(LogLevel::error, "Unable to sign in"));
}

TEST_P(SignIn, FailureShowsTheMessageAndTheWayOnAndStays) {
    // Set before the scene loads, since the first attempt is made without any press.
    services->setSignInSucceeds(false);
    loadForm();
    // Three frames leave room for an unwanted second attempt, which would raise the counts below
    // above 1.
    frames(3);
    EXPECT_EQ(loggedCount(LogLevel::error, "Unable to sign in"), 1);
    EXPECT_FALSE(logged(LogLevel::info, GetParam().successLine));
    EXPECT_EQ(label("Canvas/Status").text(), "Could not login. Turn on Internet?");
    EXPECT_TRUE(object("Canvas/Weiter").active());
    EXPECT_EQ(sceneIndex(), 0);
    // Neither form tries again by itself.
    EXPECT_EQ(services->authentications(), 1);
}

TEST_P(SignIn, RetrySignsInAgainAndGoesOnWhenItWorks) {
    services->setSignInSucceeds(false);
    loadForm();
    frames(1);
    press("Canvas/Weiter/Nochmal");
    // One line from the first attempt and one from this press. No frame is run in between, so the
    // press itself has to carry the attempt through.
    EXPECT_EQ(loggedCount(LogLevel::error, "Unable to sign in"), 2);
    EXPECT_EQ(label("Canvas/Status").text(), "Could not login. Turn on Internet?");
    services->setSignInSucceeds(true);
    press("Canvas/Weiter/Nochmal");
    EXPECT_TRUE(logged(LogLevel::info, GetParam().successLine));
    // Success has to undo what the failure left behind, both the message and the buttons.
    EXPECT_EQ(label("Canvas/Status").text(), "");
    EXPECT_FALSE(object("Canvas/Weiter").shown());
    frames(1);
    EXPECT_EQ(sceneIndex(), 1);
    EXPECT_TRUE(services->signedIn());
}

TEST_P(SignIn, PlayOfflineLoadsTheGameSceneSignedOutWhereServicesRefuse) {
    services->setSignInSucceeds(false);
    loadForm();
    frames(1);
    press("Canvas/Weiter/Offline");
    frames(1);
    // The objects used below exist in the game scene, so going on without the switch would be
    // pointless.
    ASSERT_EQ(sceneIndex(), 1);
    EXPECT_FALSE(services->signedIn());
    log->takeNew();
    object("Canvas/Main").hide();
    object("Canvas/Einstellungen").show();
    press("Canvas/Einstellungen/Spieldienste/PunktePosten");
    EXPECT_TRUE(logged(LogLevel::error, "Unable to post new score to leaderboard"));
    EXPECT_EQ(services->scores().size(), 1u);
    EXPECT_FALSE(services->scores()[0].accepted);
}

// The last argument names each run after its component instead of a number. GoogleTest needs these
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothForms, SignIn,
                         ::testing::Values(Form{"GPGSAuthentication", "Logged in successfully!", true},
                                           Form{"PlayGamesController", "Eingeloggt in Google Play Games", false}),
                         [](const auto& row) { return std::string(row.param.component); });

using ShippedSignIn = WithStandIn;

TEST_F(ShippedSignIn, ASecondStartOfTheKeepingFormOnlyAuthenticates) {
    ASSERT_TRUE(loop.loadScene(0).empty());
    frames(2);
    ASSERT_EQ(sceneIndex(), 1);
    EXPECT_NE(GPGSAuthentication::platform, nullptr);
    // The sign-in scene shown again in the same process.
    ASSERT_TRUE(loop.loadScene(0).empty());
    frames(2);
    EXPECT_EQ(sceneIndex(), 1);
    // The first start activates the client and keeps it in the static
    // GPGSAuthentication::platform. The second start finds it there and goes straight to
    // authenticating, hence 1 activation but 2 authentications.
    EXPECT_EQ(services->activations(), 1);
    EXPECT_EQ(services->authentications(), 2);
    EXPECT_EQ(loggedCount(LogLevel::info, "Logged in successfully!"), 2);
}

TEST_F(ShippedSignIn, TheSettingUpFormActivatesOnEveryStart) {
    // PlayGamesController keeps no client between scenes, so two starts give two activations as
    // well as two authentications.
    for (int start = 0; start < 2; ++start) {
        load(signInScene("PlayGamesController"), 0);
        frames(2);
        EXPECT_EQ(sceneIndex(), 1);
    }
    EXPECT_EQ(services->activations(), 2);
    EXPECT_EQ(services->authentications(), 2);
}

// Answers a sign-in after its scene has been replaced. The callback outlives the component that
// asked, so it has to notice this and do nothing.
TEST_F(ShippedSignIn, AnAnswerAfterTheSignInSceneIsGoneIsDropped) {
    // A provider that answers later, as a networked one would.
    class LateServices final : public platform::GameServices {
    public:
        GameServices& activate(const platform::GameServicesConfig&) override { return *this; }
        // Keeps the callback instead of calling it, which lets the test choose the moment of the
        // answer.
        void authenticate(std::function<void(bool)> done) override { pending = std::move(done); }
        void reportScore(std::int64_t, const std::string&, std::function<void(bool)>) override {}
        void showLeaderboard(const std::string&, platform::LeaderboardPeriod) override {}
        void unlockAchievement(const std::string&) override {}
        void loadAchievements(const std::vector<std::string>&,
                              std::function<void(std::optional<std::vector<platform::AchievementState>>)>) override {}
        void setPlayerName(const std::string&) override {}
        std::function<void(bool)> pending;
    };
    auto owned = std::make_unique<LateServices>();
    // Taken before ownership moves to the platform. The new provider replaces the one from SetUp,
    // so this test works through late and leaves services alone.
    LateServices* late = owned.get();
    platform::setGameServices(std::move(owned));
    ASSERT_TRUE(loop.loadScene(0).empty());
    frames(1);
    // Shows that the form has asked and is still waiting; calling an empty std::function below
    // would throw.
    ASSERT_TRUE(late->pending);
    ASSERT_TRUE(loop.loadScene(1).empty());
    // A failure is the answer to send, because handling it would leave an error line that can be
    // looked for.
    late->pending(false);
    EXPECT_FALSE(logged(LogLevel::error, "Unable to sign in"));
}

}  // namespace
