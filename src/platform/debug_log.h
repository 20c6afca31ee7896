#pragma once
// The game's debug log: fixed lines at info, warning or error level, handed to
// every attached sink. Process-wide, like the log of the engines the game was
// designed against; sinks decide where lines go (terminal, recorder for tests).
//
// Safe to call from any thread: adding and removing sinks and writing lines take one
// process-wide lock, and sinks are called under it, one line at a time (so a sink
// needs no lock for its writes; the recording one locks its reads, which may come
// from another thread). A sink must not write to the log itself.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { info, warning, error };

std::string_view levelName(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view text) = 0;
};

struct LogLine {
    LogLevel level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

// Keeps every line; tests and the headless runner read them back.
class RecordingLogSink final : public LogSink {
public:
    void write(LogLevel level, std::string_view text) override;
    // Only while no other thread logs (tests, after waiting for a save).
    const std::vector<LogLine>& lines() const { return lines_; }
    // Lines written since the last call, then forgets them. This and the counts
    // may run while another thread logs (the game's save worker): they read under
    // the sink's own lock.
    std::vector<LogLine> takeNew();
    bool contains(LogLevel level, std::string_view text) const;
    int count(LogLevel level, std::string_view text) const;

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    std::size_t taken_ = 0;
};

// Writes "LEVEL text" lines to standard error.
class StderrLogSink final : public LogSink {
public:
    void write(LogLevel level, std::string_view text) override;
};

namespace log {
void addSink(std::shared_ptr<LogSink> sink);
void removeSink(const std::shared_ptr<LogSink>& sink);
void write(LogLevel level, std::string_view text);
inline void info(std::string_view text) { write(LogLevel::info, text); }
inline void warning(std::string_view text) { write(LogLevel::warning, text); }
inline void error(std::string_view text) { write(LogLevel::error, text); }
}  // namespace log

}  // namespace platform
