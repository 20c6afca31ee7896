#pragma once
// Watches a data folder (inotify) for the steps of the game's autosave batch:
// the first new content staged in a spare, the commit marker made, the marker
// removed. The game's own files say when it saves, however fast it runs.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace crash_test {

enum class BatchStep { staging, commitBegun, commitEnded };

class SaveBatchWatch {
public:
    explicit SaveBatchWatch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_MODIFY | IN_CREATE | IN_DELETE);
    }
    ~SaveBatchWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    SaveBatchWatch(const SaveBatchWatch&) = delete;
    SaveBatchWatch& operator=(const SaveBatchWatch&) = delete;

    bool ok() const { return fd_ >= 0; }

    // The next step of a batch, waiting up to limit; nothing when the time is up.
    // Writes into spares after the first of a batch are passed over.
    std::optional<BatchStep> next(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            while (at_ < length_) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer_ + at_);
                at_ += sizeof(inotify_event) + event->len;
                if (auto step = stepOf(*event)) return step;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() < 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                if (std::chrono::steady_clock::now() >= until) return std::nullopt;
                continue;
            }
            const auto n = ::read(fd_, buffer_, sizeof buffer_);
            if (n <= 0) continue;
            length_ = static_cast<std::size_t>(n);
            at_ = 0;
        }
    }

    // The step the game was in at the last step read: staging, committing, or
    // between batches (nothing yet, or the last commit ended).
    std::optional<BatchStep> last() const { return last_; }

private:
    std::optional<BatchStep> stepOf(const inotify_event& event) {
        if (event.len == 0) return std::nullopt;
        const std::string_view name(event.name);
        const bool marker = name == ".save-batch.tmp-commit";
        const bool spare = name.starts_with('.') && name.ends_with(".tmp-spare");
        std::optional<BatchStep> step;
        if (marker && (event.mask & IN_CREATE)) step = BatchStep::commitBegun;
        else if (marker && (event.mask & IN_DELETE)) step = BatchStep::commitEnded;
        else if (spare && (event.mask & (IN_MODIFY | IN_CREATE)) && last_ != BatchStep::staging &&
                 last_ != BatchStep::commitBegun)
            step = BatchStep::staging;  // the first write of a batch; the commit's swaps come later
        if (step) last_ = step;
        return step;
    }

    int fd_;
    alignas(inotify_event) char buffer_[16384];
    std::size_t length_ = 0;
    std::size_t at_ = 0;
    std::optional<BatchStep> last_;
};

}  // namespace crash_test
