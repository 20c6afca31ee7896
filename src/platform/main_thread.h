#pragma once
// Work handed to the main thread: outside services (adverts, game services)
// post their callbacks here, and the frame loop runs them between frames.
// A callback therefore never runs inside the call that caused it, and the
// game sees it on the thread where everything else runs.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace platform {

class MainThreadQueue {
public:
    // Runs action between frames, after the current frame (or the next one
    // when the queue is running now). Safe to call from any thread.
    void post(std::function<void()> action) { postAfter(Duration{0}, std::move(action)); }
    // Runs action between frames once wait has passed, counted from the last
    // frame that ran the queue (an action posted between frames counts from there).
    void postAfter(Duration wait, std::function<void()> action);

    // The clock time of the last frame that ran the queue.
    Duration now() const;
    std::size_t pending() const;

    // Called by the frame loop after each frame: runs, in posting order, every
    // action due at now that was posted before this call. Actions posted while
    // it runs wait for the next frame.
    void runDue(Duration now);

private:
    struct Posted {
        Duration due;
        std::uint64_t order;
        std::function<void()> action;
    };

    mutable std::mutex mutex_;
    Duration now_{0};
    std::uint64_t nextOrder_ = 0;
    std::vector<Posted> posted_;
};

// The process's queue, run by whichever frame loop is running.
MainThreadQueue& mainThread();

}  // namespace platform
