// Work posted to the main thread runs between frames, in order, never inside
// the call that posted it; advert callbacks reach only registered listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_count.h"
#include "game/components.h"
#include "platform/advert_service.h"
#include "platform/frame_loop.h"
#include "platform/main_thread.h"

namespace {

// A loop with the game's components but no scene, so a frame has little to run besides the posted
// work. The clock comes first because the loop is built with it.
struct Loop {
    void frame() {
        clock.advance(platform::kFrameStep);
        loop.runFrame();
    }
    platform::VirtualClock clock;
    platform::FrameLoop loop{game::components(), clock, {}};
};

TEST(MainThread, PostedWorkRunsAfterTheFrameInOrderAndWhatItPostsWaitsAFrame) {
    Loop l;
    std::vector<std::string> ran;
    platform::mainThread().post([&] {
        ran.push_back("a");
        // Posted while the queue is being worked off. If it ran in the same frame, work that posts
        // itself again would never let the frame end.
        platform::mainThread().post([&] { ran.push_back("c"); });
    });
    platform::mainThread().post([&] { ran.push_back("b"); });
    EXPECT_TRUE(ran.empty());
    l.frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    l.frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(MainThread, DelayedWorkRunsInTheFirstFrameAtOrAfterItsTime) {
    Loop l;
    l.frame();
    int ran = 0;
    platform::mainThread().postAfter(std::chrono::seconds(1), [&] { ++ran; });
    // 59 frames are 0.983 s, just short of the delay; the next one reaches the full second.
    for (int i = 0; i < 59; ++i) l.frame();
    EXPECT_EQ(ran, 0);
    l.frame();
    EXPECT_EQ(ran, 1);
}

TEST(MainThread, FramesWithNothingDueAskForNoMemory) {
    Loop l;
    l.frame();
    platform::mainThread().postAfter(std::chrono::seconds(10), [] {});
    platform::mainThread().postAfter(std::chrono::seconds(20), [] {});
    // One frame with both entries already waiting, before the measurement begins.
    l.frame();
    const std::uint64_t before = testing_support::allocationCount();
    for (int i = 0; i < 60; ++i) l.frame();
    EXPECT_EQ(testing_support::allocationCount() - before, 0u);
    // About 1 s has passed, so neither entry is due: both were there during the measured frames
    // and none was lost.
    EXPECT_EQ(platform::mainThread().pending(), 2u);
}

// The smallest service that can deliver: show posts a started callback and nothing else happens.
class Service final : public platform::AdvertService {
public:
    void initialise(const std::string&, bool) override {}
    bool isReady(const std::string&) const override { return true; }
    void show(const std::string& placement) override { postStarted(placement); }
    std::string describeState() const override { return ""; }
};

// Notes the placements it is told about. With other set it also removes that listener during the
// callback, and then service must be set too.
struct Listener final : platform::AdvertListener {
    void onAdvertReady(const std::string&) override {}
    void onAdvertError(const std::string&) override {}
    void onAdvertStarted(const std::string& p) override {
        started.push_back(p);
        if (other) service->removeListener(*other);
    }
    void onAdvertEnded(const std::string&, platform::AdvertResult) override {}
    std::vector<std::string> started;
    Listener* other = nullptr;
    platform::AdvertService* service = nullptr;
};

TEST(AdvertCallbacks, ReachOnlyListenersStillRegisteredWhenDelivered) {
    Loop l;
    Service service;
    Listener first, second, removedEarly;
    first.other = &second;  // removes the second from inside its own callback
    first.service = &service;
    service.addListener(first);
    // Added twice on purpose: the single "p" expected below shows that a listener is not called
    // twice for it.
    service.addListener(first);
    service.addListener(second);
    service.addListener(removedEarly);
    service.show("p");
    EXPECT_TRUE(first.started.empty()) << "never from inside show";
    // Removed after the callback was posted but before it is delivered, so the listeners cannot be
    // fixed at the time of posting.
    service.removeListener(removedEarly);
    l.frame();
    EXPECT_EQ(first.started, (std::vector<std::string>{"p"}));
    // Registered after the first, so it was removed just before its turn: registration has to be
    // checked again during delivery.
    EXPECT_TRUE(second.started.empty());
    EXPECT_TRUE(removedEarly.started.empty());
}

TEST(AdvertCallbacks, ACallbackOutlivingItsServiceReachesNobody) {
    Loop l;
    Listener listener;
    {
        // Ends with this block while its callback is still queued; the queued work must notice
        // that before it touches the service.
        Service service;
        service.addListener(listener);
        service.show("p");
    }
    l.frame();
    EXPECT_TRUE(listener.started.empty());
}

}  // namespace
