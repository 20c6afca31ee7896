/*
 * Checks the quick actions, which come in two kinds. Losses of life, hunger and energy are queued
 * at the press, summed, and subtracted from Stats by the next frame, while experience, cash and
 * the community link act at once. Most tests load a tiny scene holding just the component and call
 * its methods directly; the last one presses the real buttons of the game scene. Link tests put a
 * recording opener in place of the platform's.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Aktionxy.h"
#include "core/Stats.h"
#include "core/levelmanager.h"
#include "platform/open_link.h"
#include "platform/settings.h"
#include "support/scene_fixture.h"

namespace {

using platform::LogLevel;

constexpr const char* kActionsScene = R"({"objects": [{"name": "Aktionen",
  "components": [{"type": "Aktionxy"}]}]})";

// Pending amounts that scene data may set below one.
constexpr const char* kNegativePendingScene = R"({"objects": [{"name": "Aktionen",
  "components": [{"type": "Aktionxy", "fields": {"Schaden": -5, "Schadenhunger": 0, "Schadenenergy": -3}}]}]})";

// Starts the three values at 50, so that the expected results can be read as 50 minus the queued
// loss.
class QuickActions : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        Stats::MomentanesLeben = 50;
        Stats::MomentanesHunger = 50;
        Stats::MomentaneEnergy = 50;
    }
};

TEST_F(QuickActions, PendingDamageIsSummedAndAppliedOnceByTheNextStep) {
    load(kActionsScene);
    Aktionxy& actions = the<Aktionxy>();
    // Three presses queue 10 each, so the next frame takes life from 50 to 20 in one step.
    for (int i = 0; i < 3; ++i) actions.klick();
    EXPECT_EQ(Stats::MomentanesLeben, 50) << "nothing at the press";
    frames(1);
    EXPECT_EQ(Stats::MomentanesLeben, 20);
    EXPECT_EQ(actions.Schaden, 0);
    frames(2);
    EXPECT_EQ(Stats::MomentanesLeben, 20) << "applied once";

    // Six more presses queue 60 against the 20 that are left, giving -40.
    for (int i = 0; i < 6; ++i) actions.klick();
    frames(1);
    EXPECT_EQ(Stats::MomentanesLeben, -40) << "the step lets life fall below zero";
}

TEST_F(QuickActions, HungerAndEnergyLossLogAtEachPressAndOnceWhenApplied) {
    load(kActionsScene);
    Aktionxy& actions = the<Aktionxy>();
    actions.Klickhunger();
    actions.Klickhunger();
    actions.Klickenergy();
    actions.Klickenergy();
    EXPECT_EQ(loggedCount(LogLevel::info, "Apfel2"), 2);
    EXPECT_EQ(loggedCount(LogLevel::info, "birne1"), 2);
    EXPECT_EQ(loggedCount(LogLevel::info, "Apfel1000"), 0);
    EXPECT_EQ(loggedCount(LogLevel::info, "Birne1000"), 0);
    // One frame would apply the losses, 2 * 8 and 2 * 5. The extra two show that neither the
    // subtraction nor its log line is repeated.
    frames(3);
    EXPECT_EQ(Stats::MomentanesHunger, 50 - 16);
    EXPECT_EQ(Stats::MomentaneEnergy, 50 - 10);
    EXPECT_EQ(loggedCount(LogLevel::info, "Apfel1000"), 1);
    EXPECT_EQ(loggedCount(LogLevel::info, "Birne1000"), 1);
}

// Subtracting a pending -5 would raise life to 55. The values must stay at 50, and the fields keep
// their negative amounts because the step that clears them is skipped as well.
TEST_F(QuickActions, PendingAmountsOfZeroOrBelowAreNeverApplied) {
    load(kNegativePendingScene);
    frames(3);
    EXPECT_EQ(Stats::MomentanesLeben, 50);
    EXPECT_EQ(Stats::MomentanesHunger, 50);
    EXPECT_EQ(Stats::MomentaneEnergy, 50);
    EXPECT_EQ(the<Aktionxy>().Schaden, -5);
    EXPECT_EQ(the<Aktionxy>().Schadenenergy, -3);
    EXPECT_EQ(loggedCount(LogLevel::info, "Birne1000"), 0);
}

TEST_F(QuickActions, ExperienceAndCashButtonsGiveTheirAmountAtEveryPress) {
    load(kActionsScene);
    Aktionxy& actions = the<Aktionxy>();
    // Read after loading, so the test does not depend on the cash a scene starts with.
    const std::int64_t cash = Stats::Geld;
    actions.Klicklevel();
    actions.Klicklevel();
    actions.Geldmehr();
    EXPECT_EQ(levelmanager::XP, 2.0f);
    EXPECT_EQ(loggedCount(LogLevel::info, "1"), 2);
    EXPECT_EQ(Stats::Geld, cash + 20);
}

// Stores the opened links in a list shared with the test. The opener itself is handed over to the
// platform, so the test keeps its own pointer to the list to read the results.
class RecordingOpener final : public platform::LinkOpener {
public:
    explicit RecordingOpener(std::shared_ptr<std::vector<std::string>> opened) : opened_(std::move(opened)) {}
    // Copies the text into a string, since the view need not outlive the call.
    void open(std::string_view url) override { opened_->emplace_back(url); }

private:
    std::shared_ptr<std::vector<std::string>> opened_;
};

TEST_F(QuickActions, CommunityButtonOpensTheLinkFromTheSettings) {
    auto opened = std::make_shared<std::vector<std::string>>();
    platform::setLinkOpener(std::make_unique<RecordingOpener>(opened));
    platform::settings().set("community_link", "https://example.org/chat");
    load(kActionsScene);
    the<Aktionxy>().Discord();
    EXPECT_EQ(*opened, std::vector<std::string>{"https://example.org/chat"});
    // Takes the recording opener out again so that it does not stay in place for later tests.
    platform::setLinkOpener(nullptr);
}

TEST_F(QuickActions, CommunityButtonWithoutALinkSaysSoAndOpensNothing) {
    auto opened = std::make_shared<std::vector<std::string>>();
    platform::setLinkOpener(std::make_unique<RecordingOpener>(opened));
    // No community_link is set here, so the test relies on the settings holding none.
    load(kActionsScene);
    the<Aktionxy>().Discord();
    EXPECT_TRUE(opened->empty());
    EXPECT_TRUE(logged(LogLevel::warning, "no community link in the settings (community_link)"));
    platform::setLinkOpener(nullptr);
}

// The shipped test screen (and the community button on the settings screen): each button reaches its operation.
TEST_F(QuickActions, ShippedTestScreenButtonsQueueDamageAndGrantExperienceAndCash) {
    platform::settings().set("developer_mode", "true");  // the test area is a developer's tool
    loadGameScene();
    object("Canvas/Test").show();
    const std::int64_t cash = Stats::Geld;
    press("Canvas/Test/Schaden");
    press("Canvas/Test/Hunger");
    press("Canvas/Test/Energie");
    press("Canvas/Test/Erfahrung");
    press("Canvas/Test/Geld");
    // The community link has its home on the settings screen.
    object("Canvas/Einstellungen").show();
    press("Canvas/Einstellungen/Spieldienste/Discord");
    const Aktionxy& actions = the<Aktionxy>();
    // No frame is stepped after the presses, so the queued amounts can still be read. A step would
    // apply them and set the pending damage back to 0.
    EXPECT_EQ(actions.Schaden, 10);
    EXPECT_EQ(actions.Schadenhunger, 8);
    EXPECT_EQ(actions.Schadenenergy, 5);
    EXPECT_EQ(levelmanager::XP, 1.0f);
    EXPECT_EQ(Stats::Geld, cash + 20);
}

}  // namespace
