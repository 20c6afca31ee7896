/*
 * Runs a frame loop over small JSON scenes of probe components and checks start steps, updates,
 * waiting routines and scene changes. Time comes from a virtual clock that a test advances just
 * before it runs a frame, so waits of many seconds pass at once and exactly. The fixture parses
 * its scene with the loop as an argument and then hands the scene over; the last two tests build
 * their own loop. Probes count in their own members and in static ones, and the tests compare the
 * static ones with absolute numbers, so they must be zero when a test begins.
 */
#include "platform/frame_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "allocation_count.h"
#include "platform/debug_log.h"
#include "probe_components.h"

namespace {

using probe::Probe;

// A screen with a probe on it, beside an always-shown probe.
constexpr const char* kScene = R"({"objects": [{"name": "Root", "children": [
    {"name": "Screen", "children": [{"name": "Inner", "components": [{"type": "Probe"}]}]},
    {"name": "Always", "components": [{"type": "Probe"}]},
    {"name": "Later", "shown": false, "components": [{"type": "Probe"}]}
]}]})";

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto result = platform::loadSceneText(kScene, "loop.json", ".", probe::registry(), &loop);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use the loop's
        // scene without checking it.
        ASSERT_TRUE(result.scene);
        loop.adoptScene(std::move(result.scene));
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(platform::kFrameStep);
            loop.runFrame();
        }
    }
    // The path must exist and the first component there must be a Probe: the cast is unchecked,
    // and front() needs a component to return. "Root/Screen" has none, so tests name
    // "Root/Screen/Inner".
    Probe& probeAt(const std::string& path) {
        return static_cast<Probe&>(*loop.scene()->find(path)->components().front());
    }
    platform::SceneObject& object(const std::string& path) { return *loop.scene()->find(path); }

    // Declared before the loop, which is built with it: members are constructed in this order.
    platform::VirtualClock clock;
    platform::FrameLoop loop{probe::registry(), clock, {}};
};

TEST_F(FrameLoopTest, StartsBeforeTheFirstFrameAndStepsOnlyWhileActive) {
    frames(3);
    EXPECT_EQ(probeAt("Root/Always").starts, 1);
    EXPECT_EQ(probeAt("Root/Always").updatesAtStart, 0);
    EXPECT_EQ(probeAt("Root/Always").updates, 3);
    EXPECT_EQ(probeAt("Root/Later").starts, 0);

    // Later's own flag is now on, but under a hidden Root it is still not active, so its start
    // step has to wait.
    object("Root/Later").show();
    object("Root").hide();  // hides Screen and Always through their parent
    frames(2);
    EXPECT_EQ(probeAt("Root/Always").updates, 3);
    EXPECT_EQ(probeAt("Root/Later").starts, 0);

    object("Root").show();
    // Later starts and gets its first update in this one frame; Always, shown again too, does not
    // start a second time.
    frames(1);
    EXPECT_EQ(probeAt("Root/Later").starts, 1);
    EXPECT_EQ(probeAt("Root/Later").updates, 1);
    EXPECT_EQ(probeAt("Root/Always").starts, 1);
}

TEST_F(FrameLoopTest, RoutineResumesAfterItsWaitBetweenFrames) {
    frames(1);
    probeAt("Root/Always").payLater();
    frames(599);  // 9.98 s
    EXPECT_EQ(Probe::paidCount, 0);
    frames(1);  // 10 s
    EXPECT_EQ(Probe::paidCount, 1);
    // Far longer than another wait of 10 s, to show that the routine pays once and does not
    // repeat.
    frames(1000);
    EXPECT_EQ(Probe::paidCount, 1);
}

TEST_F(FrameLoopTest, RoutineIsCutOffForGoodWhenItsObjectIsHidden) {
    frames(1);
    probeAt("Root/Screen/Inner").payLater();
    frames(60);
    object("Root/Screen").hide();
    // No frame runs between hide and show, so a loop that merely looked at visibility in the next
    // frame would miss the cut.
    object("Root/Screen").show();  // shown again before the wait ends: still cut off
    frames(1200);
    EXPECT_EQ(Probe::paidCount, 0);
    EXPECT_EQ(loop.routineCount(), 0u);
}

TEST_F(FrameLoopTest, RoutineOfAHiddenParentsChildIsCutOffToo) {
    frames(1);
    probeAt("Root/Screen/Inner").payLater();
    probeAt("Root/Always").payLater();
    object("Root/Screen").hide();
    // Exactly the 10 s wait, at 60 frames a second: a routine still alive under Screen would pay
    // as well and make it 2.
    frames(600);
    EXPECT_EQ(Probe::paidCount, 1);  // only the one under Always
}

TEST_F(FrameLoopTest, FramesWhileARoutineWaitsAskForNoMemory) {
    frames(1);
    probeAt("Root/Always").payLater();
    // Lets the routine settle into its wait first, so that what starting it costs falls outside
    // the measured frames.
    frames(1);
    const std::uint64_t before = testing_support::allocationCount();
    frames(60);
    EXPECT_EQ(testing_support::allocationCount() - before, 0u);
    // About 1 s of the 10 has passed; the count proves that the measured frames really had a
    // waiting routine.
    EXPECT_EQ(loop.routineCount(), 1u);
}

// A class that starts first starts before the others of the same frame, whatever
// the scene order; what its start step shows starts in that frame too.
TEST(FrameLoopStartOrder, ClassesThatStartFirstRunBeforeEveryOtherStartStep) {
    platform::VirtualClock clock;
    platform::FrameLoop loop{probe::registry(), clock, {}};
    auto result = platform::loadSceneText(R"({"name": "s", "objects": [
        {"name": "A", "components": [{"type": "Probe"}]},
        {"name": "Hidden", "shown": false, "components": [{"type": "Probe"}]},
        {"name": "B", "components": [{"type": "Early", "fields": {"panel": "Hidden"}}]},
        {"name": "C", "components": [{"type": "Probe"}]}]})",
                                          "order.json", ".", probe::registry(), &loop);
    ASSERT_TRUE(result.scene);
    loop.adoptScene(std::move(result.scene));
    clock.advance(platform::kFrameStep);
    loop.runFrame();
    // Hidden stands between A and C, at its place in the scene, although B's start step showed it
    // only during this frame.
    EXPECT_EQ(probe::Probe::startOrder, (std::vector<std::string>{"Early B", "Probe A", "Probe Hidden", "Probe C"}));
}

TEST(FrameLoopScenes, LoadingBySceneIndexReplacesTheSceneAndKeepsProcessWideValues) {
    // The process id keeps test processes that run side by side out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("pfand-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of its statement, so the file is complete before the
    // loop reads it.
    std::ofstream(dir / "a.json") << R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})";
    std::ofstream(dir / "b.json") << R"({"objects": [{"name": "B", "components": [{"type": "Probe"}, {"type": "Probe"}]}]})";
    std::ofstream(dir / "broken.json") << R"({"objects": [{"name": "C", "components": [{"type": "Nope"}]}]})";
    platform::VirtualClock clock;
    // The position in this list is the scene index: a is 0, b is 1, broken is 2.
    platform::FrameLoop loop(probe::registry(), clock, {dir / "a.json", dir / "b.json", dir / "broken.json"});
    ASSERT_TRUE(loop.loadScene(0).empty());
    Probe& first = static_cast<Probe&>(*loop.scene()->components().front());
    first.payLater();
    // The switch is done by the end of the next frame. It ends the old scene, so the reference to
    // its probe must not be used after that.
    loop.requestScene(1);
    clock.advance(platform::kFrameStep);
    loop.runFrame();
    EXPECT_EQ(loop.scene()->index, 1);
    EXPECT_NE(loop.scene()->find("B"), nullptr);
    // One probe from a.json and two from b.json: the static count runs on across the change of
    // scene.
    EXPECT_EQ(Probe::createdCount, 3);
    EXPECT_EQ(loop.routineCount(), 0u);  // the old scene's routine went with it

    auto errors = loop.loadScene(2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text(), "broken.json: C: unknown component type \"Nope\"");
    EXPECT_EQ(loop.scene()->index, 1);  // a scene that fails to load leaves the old one
    EXPECT_FALSE(loop.loadScene(7).empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
