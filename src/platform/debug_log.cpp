/*
 * Passes each log line to the attached sinks in the order they were added, and supplies one sink
 * that records and one that prints. log::write holds the process-wide mutex while it calls the
 * sinks, and the recorder takes its own mutex inside that one. Code that holds the recorder's
 * mutex must therefore not log, or two threads could block each other.
 */
#include "platform/debug_log.h"

#include <algorithm>
#include <iostream>
#include <mutex>

namespace platform {

std::string_view levelName(LogLevel level) {
    switch (level) {
        case LogLevel::info: return "info";
        case LogLevel::warning: return "warning";
        case LogLevel::error: return "error";
    }
    return "info";
}

void RecordingLogSink::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(text)});
}

std::vector<LogLine> RecordingLogSink::takeNew() {
    std::lock_guard lock(mutex_);
    // Lines stay stored after they are handed out: with five lines and taken_ at 3, this copies
    // the last two and taken_ becomes 5, while count still sees all five.
    std::vector<LogLine> fresh(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
    taken_ = lines_.size();
    return fresh;
}

bool RecordingLogSink::contains(LogLevel level, std::string_view text) const {
    return count(level, text) > 0;
}

int RecordingLogSink::count(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.level == level && line.text == text;
    }));
}

void StderrLogSink::write(LogLevel level, std::string_view text) {
    std::cerr << levelName(level) << ' ' << text << '\n';
}

namespace {
std::vector<std::shared_ptr<LogSink>>& sinks() {
    static std::vector<std::shared_ptr<LogSink>> all;
    return all;
}

// One lock for the sink list and every write, so that lines from several threads
// arrive whole and one at a time, and sinks need no lock of their own.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

namespace log {
void addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(logMutex());
    sinks().push_back(std::move(sink));
}

void removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(logMutex());
    auto& all = sinks();
    // A sink added twice goes in one call, and one that was never added changes nothing.
    all.erase(std::remove(all.begin(), all.end(), sink), all.end());
}

void write(LogLevel level, std::string_view text) {
    std::lock_guard lock(logMutex());
    for (const auto& sink : sinks()) sink->write(level, text);
}
}  // namespace log

}  // namespace platform
