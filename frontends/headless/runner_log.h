#pragma once
// The text runner's view of the game's log: a bounded window of the most recent
// lines, which `log` prints (the lines since the last `log`) and `expect-log`
// searches. A line that leaves the window before `log` has shown it is written
// to the output then, as `log` would have written it, so a run of any length
// holds at most the window in memory and loses no line.
//
// The window keeps 1024 lines: more than one frame or command ever logs (a start
// over a save with every key damaged logs about 200 lines; an autosave one), and
// hours of game time at the few lines a minute a game logs, so a script's `log`
// or `expect-log` always finds what its last commands logged; about 100 KB.
//
// Lines from other threads (the autosave's worker) are held aside until the
// frame or command that started their work has ended (collect()), and then
// follow that frame's own lines: their order in the window does not depend on
// which thread was quicker.
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/debug_log.h"

namespace headless {

class RunnerLog final : public platform::LogSink {
public:
    static constexpr std::size_t kWindow = 1024;

    // out receives the lines that leave the window unshown; the log is read and
    // collected on the thread that makes it (the runner's).
    explicit RunnerLog(std::ostream& out);

    void write(platform::LogLevel level, std::string_view text) override;

    // Moves the lines other threads logged since the last call into the window.
    void collect();
    // Writes the lines of the window that `log` has not shown yet, then counts them shown.
    void showNew();
    // Finds the first line after the last one found that contains text, as
    // `log` writes it ("info Gespeichert"); true when there is one.
    bool findNext(std::string_view text);

    std::size_t size() const;

private:
    struct Entry {
        std::uint64_t number;
        std::string text;  // "LEVEL text", as `log` writes it
    };

    void add(std::string text);

    std::ostream& out_;
    const std::thread::id runnerThread_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::deque<Entry> window_;
    std::vector<std::string> fromOtherThreads_;
    std::uint64_t nextNumber_ = 0;
    std::uint64_t firstUnshown_ = 0;   // the next line `log` shows
    std::uint64_t firstUnsearched_ = 0;  // where the next `expect-log` looks from
};

}  // namespace headless
