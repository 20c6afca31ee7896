// The local game-services stand-in that desktop builds and tests install.
#include <gtest/gtest.h>

#include "platform/game_services/game_services.h"

namespace {

// The callbacks run before the calls return, so the local variables they write can be checked on
// the next line without waiting.
TEST(LocalGameServices, ASignedInPlayerPostsScoresAndUnlocksEachAchievementOnce) {
    platform::LocalGameServices services;
    int answers = 0;
    bool signedIn = false;
    services.authenticate([&](bool ok) {
        ++answers;
        signedIn = ok;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(signedIn);
    bool accepted = false;
    services.reportScore(500, "board", [&](bool ok) { accepted = ok; });
    EXPECT_TRUE(accepted);
    services.unlockAchievement("a");
    services.unlockAchievement("a");
    // Requests and unlocks are kept apart: asking twice for "a" records two requests but one
    // unlocked achievement.
    EXPECT_EQ(services.unlockRequests().size(), 2u);
    EXPECT_EQ(services.unlocked(), std::set<std::string>{"a"});
}

TEST(LocalGameServices, APlayerWithoutNetworkIsRefusedEverything) {
    platform::LocalGameServices services({.signInSucceeds = false});
    // Both start as true so that a callback that never came would fail the test just like a wrong
    // answer.
    bool signedIn = true, accepted = true;
    services.authenticate([&](bool ok) { signedIn = ok; });
    services.reportScore(7, "board", [&](bool ok) { accepted = ok; });
    services.unlockAchievement("a");
    EXPECT_FALSE(signedIn);
    EXPECT_FALSE(accepted);
    // The refused score is still recorded.
    EXPECT_EQ(services.scores().size(), 1u);
    EXPECT_TRUE(services.unlocked().empty());
}

TEST(LocalGameServices, InstallingNothingPutsAFreshStandInBack) {
    // Leaves a request behind in the services installed now, so that the empty list below proves a
    // new object took their place.
    platform::gameServices().unlockAchievement("x");
    platform::setGameServices(nullptr);
    auto* fresh = dynamic_cast<platform::LocalGameServices*>(&platform::gameServices());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->unlockRequests().empty());
}

}  // namespace
