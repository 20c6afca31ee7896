/*
 * Keeps log lines, numbered as they enter, in a bounded window with two independent positions: one
 * for showing, one for searching. Lines written on the runner's thread enter at once; others wait
 * in a side list until collect() appends them, which showNew() and findNext() do first. One mutex
 * guards all of it.
 */
#include "runner_log.h"

#include <algorithm>
#include <ostream>

namespace headless {

RunnerLog::RunnerLog(std::ostream& out) : out_(out) {}

void RunnerLog::write(platform::LogLevel level, std::string_view text) {
    std::string line = std::string(platform::levelName(level)) + ' ' + std::string(text);
    std::lock_guard lock(mutex_);
    if (std::this_thread::get_id() == runnerThread_) add(std::move(line));
    else fromOtherThreads_.push_back(std::move(line));
}

// Runner thread only (the line written through goes to the runner's output).
void RunnerLog::add(std::string text) {
    window_.push_back({nextNumber_++, std::move(text)});
    if (window_.size() <= kWindow) return;
    const Entry& oldest = window_.front();
    if (oldest.number >= firstUnshown_) {
        out_ << oldest.text << '\n';
        firstUnshown_ = oldest.number + 1;
    }
    firstUnsearched_ = std::max(firstUnsearched_, oldest.number + 1);
    window_.pop_front();
}

void RunnerLog::collect() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(fromOtherThreads_);
    for (auto& line : taken) add(std::move(line));
}

void RunnerLog::showNew() {
    collect();
    // collect() takes the same non-recursive mutex, so it must have returned before this lock.
    std::lock_guard lock(mutex_);
    for (const Entry& entry : window_)
        if (entry.number >= firstUnshown_) out_ << entry.text << '\n';
    firstUnshown_ = nextNumber_;
}

bool RunnerLog::findNext(std::string_view text) {
    collect();
    std::lock_guard lock(mutex_);
    for (const Entry& entry : window_) {
        if (entry.number < firstUnsearched_ || entry.text.find(text) == std::string::npos) continue;
        firstUnsearched_ = entry.number + 1;
        return true;
    }
    return false;
}

std::size_t RunnerLog::size() const {
    std::lock_guard lock(mutex_);
    return window_.size() + fromOtherThreads_.size();
}

}  // namespace headless
