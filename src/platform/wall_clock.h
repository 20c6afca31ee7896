#pragma once
// The time of day in UTC, for what the game measures between two runs (the
// time away since the last save). The frame loop's clock (clock.h) measures
// time within one run and says nothing about the date.
//
// The game window reads the system's clock. The text runner's clock is virtual
// like its frames: a continued game resumes at the time of its last save and
// moves only with the frames run and with `away`, so a script gets the same
// time away on every run, however long the machine took between two runs.
#include <cstdint>
#include <memory>

namespace platform {

class Clock;

class WallClock {
public:
    virtual ~WallClock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t now() const = 0;
    // Moves the clock by seconds (back when negative), as a clock set by hand
    // would move; nothing else happens.
    void move(std::int64_t seconds) { offset_ += seconds; }
    // A virtual clock goes on from the time a continued game was last saved; the
    // system's clock stays the real time.
    virtual void resumeFrom(std::int64_t savedUtc) { (void)savedUtc; }

protected:
    std::int64_t offset_ = 0;
};

class SystemWallClock final : public WallClock {
public:
    std::int64_t now() const override;
};

class VirtualWallClock final : public WallClock {
public:
    // Starts at the system's time; moves with frames, the clock of the frame loop.
    explicit VirtualWallClock(const Clock& frames);
    std::int64_t now() const override;
    void resumeFrom(std::int64_t savedUtc) override;

private:
    std::int64_t elapsedSeconds() const;

    const Clock& frames_;
    std::int64_t start_;
};

// The process's wall clock: the system's until a front end installs another.
WallClock& wallClock();
void setWallClock(std::unique_ptr<WallClock> clock);

}  // namespace platform
