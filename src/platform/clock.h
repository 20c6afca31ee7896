#pragma once
// The frame loop's clock: real in the game window, virtual in scripts and tests,
// where time moves only when frames are run.
#include <chrono>

namespace platform {

using Duration = std::chrono::nanoseconds;

// One frame of 1/60 s, rounded up so that N seconds take exactly 60 N frames.
inline constexpr Duration kFrameStep{16'666'667};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Duration now() const = 0;
    // Virtual time waits for nothing, so the frame loop lets background work
    // finish after each frame instead (platform/background_work.h).
    virtual bool isVirtual() const = 0;
};

class VirtualClock final : public Clock {
public:
    Duration now() const override { return now_; }
    bool isVirtual() const override { return true; }
    void advance(Duration step) { now_ += step; }

private:
    Duration now_{0};
};

class RealClock final : public Clock {
public:
    Duration now() const override { return std::chrono::steady_clock::now() - start_; }
    bool isVirtual() const override { return false; }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

Duration secondsToDuration(double seconds);

}  // namespace platform
