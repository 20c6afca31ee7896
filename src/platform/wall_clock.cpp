/*
 * Supplies UTC seconds through one replaceable process-wide clock. Both clocks add offset_, which
 * move() changes; the virtual one builds its time from a start point plus the frame clock's
 * elapsed time.
 */
#include "platform/wall_clock.h"

#include <chrono>

#include "platform/clock.h"

namespace platform {

namespace {
std::int64_t systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::unique_ptr<WallClock>& installed() {
    static std::unique_ptr<WallClock> clock = std::make_unique<SystemWallClock>();
    return clock;
}
}  // namespace

std::int64_t SystemWallClock::now() const { return systemSeconds() + offset_; }

// Keeps a reference to frames, which must outlive this clock.
VirtualWallClock::VirtualWallClock(const Clock& frames) : frames_(frames), start_(systemSeconds()) {}

std::int64_t VirtualWallClock::elapsedSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(frames_.now()).count();
}

// With 5 seconds elapsed, resumeFrom(1000) sets start_ to 995, so this gives 1000 plus offset_.
std::int64_t VirtualWallClock::now() const { return start_ + elapsedSeconds() + offset_; }

// The moves made so far (an `away` before the load) stay: they are the time away.
void VirtualWallClock::resumeFrom(std::int64_t savedUtc) { start_ = savedUtc - elapsedSeconds(); }

WallClock& wallClock() { return *installed(); }
// Destroys the previous clock, so references obtained from wallClock() before this call must not
// be used afterwards.
void setWallClock(std::unique_ptr<WallClock> clock) { installed() = std::move(clock); }

}  // namespace platform
