/*
 * Drives the shared backgroundWork() with real threads to check when work counts as finished and
 * where its answers run. Work starts by taking a ticket and ends by delivering an answer, calling
 * end or letting the ticket go. Promises hold the threads back, so most tests decide themselves
 * which work finishes first. Answers run on the thread that calls settle, which waits for all
 * work, or runDelivered, which takes only what has arrived. As the tests share one object, each
 * must leave nothing in flight, or the counts in the next go wrong.
 */
#include "platform/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame_loop.h"
#include "probe_components.h"

namespace {

using platform::backgroundWork;
using platform::BackgroundWork;

// A worker that holds its ticket until the test lets it go.
struct HeldWork {
    std::promise<void> go;
    // Initialised from go, so it must stay declared after it.
    std::shared_future<void> released = go.get_future().share();
    std::thread thread;

    explicit HeldWork(std::function<void(BackgroundWork::Ticket&)> finish) {
        // The ticket is taken in the capture, on the constructing thread and before the worker
        // starts. Work is therefore in flight as soon as the constructor returns, and it begins in
        // the order the objects are made. The lambda is mutable because finish takes the ticket by
        // non-const reference.
        thread = std::thread([this, finish = std::move(finish), ticket = backgroundWork().begin()]() mutable {
            released.wait();
            finish(ticket);
        });
    }
    // The worker uses this object, so it has to be joined before the members go. The test must
    // have set go by then, or the join never returns. A test may also have joined the thread
    // itself, hence the check.
    ~HeldWork() {
        if (thread.joinable()) thread.join();
    }
};

TEST(BackgroundWork, SettleWaitsForRunningWorkAndRunsItsAnswersInTheOrderTheWorkBegan) {
    std::vector<std::string> ran;
    const auto mainThread = std::this_thread::get_id();
    bool answersOnMainThread = true;
    // Makes an answer that notes its name and whether it ran on the test's thread. The vector
    // needs no lock as long as that holds.
    auto answer = [&](std::string name) {
        return [&, name] {
            answersOnMainThread = answersOnMainThread && std::this_thread::get_id() == mainThread;
            ran.push_back(name);
        };
    };
    HeldWork first([&](BackgroundWork::Ticket& t) { t.deliver(answer("first")); });
    HeldWork second([&](BackgroundWork::Ticket& t) { t.deliver(answer("second")); });
    std::atomic<bool> plainDone{false};
    HeldWork plain([&](BackgroundWork::Ticket& t) {
        plainDone = true;
        t.end();
    });
    EXPECT_EQ(backgroundWork().inFlight(), 3u);

    // The later work ends first; the earlier one only once settle is already waiting.
    second.go.set_value();
    plain.go.set_value();
    // Releases the first work from another thread, since this one is about to block in settle. The
    // pause gives settle time to start waiting.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        first.go.set_value();
    });
    backgroundWork().settle();
    late.join();

    EXPECT_TRUE(plainDone);
    // "second" was released about 20 ms before "first", so this order can only come from when the
    // tickets were taken.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(answersOnMainThread);
    EXPECT_EQ(backgroundWork().inFlight(), 0u);
}

TEST(BackgroundWork, SettleWaitsForWorkThatAnAnswerBegins) {
    std::atomic<bool> followUpDone{false};
    std::thread followUp;
    {
        HeldWork request([&](BackgroundWork::Ticket& t) {
            t.deliver([&] {
                // This ticket is taken while settle is running the answer, so settle must look
                // again before it returns. Nobody ends it by hand: it goes with the lambda when
                // the thread finishes, after followUpDone is set.
                followUp = std::thread([&, ticket = backgroundWork().begin()]() mutable {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    followUpDone = true;
                });
            });
        });
        request.go.set_value();
        backgroundWork().settle();
    }
    EXPECT_TRUE(followUpDone);
    followUp.join();
}

TEST(BackgroundWork, RunDeliveredRunsWhatHasArrivedWithoutWaitingForTheRest) {
    int answers = 0;
    HeldWork done([&](BackgroundWork::Ticket& t) { t.deliver([&] { ++answers; }); });
    HeldWork stillRunning([&](BackgroundWork::Ticket& t) { t.deliver([&] { ++answers; }); });
    done.go.set_value();
    // Joining makes certain that the first answer has been delivered before runDelivered looks for
    // it.
    done.thread.join();

    backgroundWork().runDelivered();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(backgroundWork().inFlight(), 1u);

    stillRunning.go.set_value();
    backgroundWork().settle();
    EXPECT_EQ(answers, 2);
}

TEST(BackgroundWork, ATicketLetGoOrMovedEndsItsWorkOnce) {
    {
        BackgroundWork::Ticket a = backgroundWork().begin();
        BackgroundWork::Ticket b = std::move(a);
        // The work moved to b, so ending the empty a must change nothing and the count stays at 1.
        // Taking c makes it 2, and the move assignment below ends c's own work, back to 1. At the
        // closing brace only c still holds work, which gives 0.
        a.end();
        EXPECT_EQ(backgroundWork().inFlight(), 1u);
        BackgroundWork::Ticket c = backgroundWork().begin();
        c = std::move(b);  // c's own work ends here
        EXPECT_EQ(backgroundWork().inFlight(), 1u);
    }
    EXPECT_EQ(backgroundWork().inFlight(), 0u);
    backgroundWork().settle();  // nothing in flight: returns at once
}

// The frame loop under the virtual clock ends a frame only once the work it
// started has finished; with the real clock the frame goes on without it.
TEST(BackgroundWork, AVirtualFrameWaitsForTheWorkARealOneDoesNot) {
    platform::VirtualClock virtualClock;
    platform::RealClock realClock;
    for (platform::Clock* clock : std::vector<platform::Clock*>{&virtualClock, &realClock}) {
        SCOPED_TRACE(clock->isVirtual() ? "virtual clock" : "real clock");
        platform::FrameLoop loop(probe::registry(), *clock, {});
        std::atomic<bool> finished{false};
        std::promise<void> go;
        std::future<void> released = go.get_future();
        // Under the virtual clock the frame waits for this worker, so the worker must not wait for
        // the frame as well: go is set only after runFrame, and the two would block each other.
        std::thread worker([&, ticket = backgroundWork().begin()]() mutable {
            // Held until the frame has returned, where the frame does not wait.
            if (!clock->isVirtual()) released.wait();
            // Long enough that a virtual frame which did not wait would return with finished still
            // false.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
        });
        loop.runFrame();
        EXPECT_EQ(finished.load(), clock->isVirtual());
        if (!clock->isVirtual()) go.set_value();
        worker.join();
        EXPECT_EQ(backgroundWork().inFlight(), 0u);
    }
}

}  // namespace
