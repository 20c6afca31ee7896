#include "persistence/save_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "persistence/on_all_cores.h"
#include "platform/background_work.h"
#include "platform/debug_log.h"
#include "platform/toasts.h"

namespace persistence {

std::vector<SavedValue> takeSnapshot() {
    std::vector<SavedValue> values;
    values.reserve(savedKeys().size());
    for (const SavedKey& row : savedKeys()) values.push_back(valueOf(row.variable));
    return values;
}

namespace {
// The player hears of a failed save once, and again once saving works again.
void tellOutcome(bool saved) {
    static std::atomic<bool> failing{false};
    if (!saved && !failing.exchange(true)) platform::toast(platform::ToastKind::failure, "toast.save_failed");
    if (saved && failing.exchange(false)) platform::toast(platform::ToastKind::success, "toast.save_ok");
}

}  // namespace

// One snapshot saved in pieces: each key encoded (the slow part), then each
// staged in one store batch in table order, then the batch committed, which
// puts every file in place or none.
class SnapshotWriter {
public:
    explicit SnapshotWriter(std::shared_ptr<const std::vector<SavedValue>> values)
        : values_(std::move(values)), count_(std::min(savedKeys().size(), values_->size())), encoded_(count_) {}

    // Encodes every key at once, each core taking a share (a worker thread's way).
    void encodeAll() {
        onAllCores(count_ - encodedCount_, [&](std::size_t i) { encodeKey(encodedCount_ + i); });
        encodedCount_ = count_;
    }

    // Does the next piece; true once the save has ended (see saved()).
    bool step() {
        if (ended_) return true;
        if (encodedCount_ < count_) {
            encodeKey(encodedCount_++);
            return false;
        }
        if (!batch_) batch_.emplace();
        if (stagedCount_ < count_) {
            const std::size_t i = stagedCount_++;
            if (!SaveStore::Save(encoded_[i])) {
                // The store has named the cause; a batch with a failed file puts none in place.
                platform::log::error("savesystem: the autosave stopped at key \"" + std::string(savedKeys()[i].key) +
                                     "\"; the next autosave tries again");
                batch_->commit();
                return end(false);
            }
            if (i + 1 == kKeysBeforeSavedLine) platform::log::info("Gespeichert");
            return false;
        }
        if (batch_->commit()) return end(true);
        platform::log::error("savesystem: the autosave could not put its files in place; the next autosave tries again");
        return end(false);
    }

    bool saved() const { return saved_; }
    const std::vector<SavedValue>& values() const { return *values_; }

private:
    void encodeKey(std::size_t i) {
        encoded_[i] = std::visit([&](const auto& value) { return SaveStore::Encode(savedKeys()[i].key, value); }, (*values_)[i]);
    }
    bool end(bool saved) {
        ended_ = true;
        saved_ = saved;
        batch_.reset();
        return true;
    }

    std::shared_ptr<const std::vector<SavedValue>> values_;
    std::size_t count_;
    std::vector<SaveStore::Encoded> encoded_;
    std::size_t encodedCount_ = 0;
    std::size_t stagedCount_ = 0;
    std::optional<SaveStore::Batch> batch_;
    bool ended_ = false;
    bool saved_ = false;
};

struct SaveWorker::InFrames {
    SnapshotWriter writer;
    AfterSave after;
};

namespace {
bool writeSnapshot(const std::vector<SavedValue>& values) {
    // The key derivation of every file is nearly all of a save's time: every core
    // takes a share, then the files are written and put in place in table order.
    SnapshotWriter writer(std::shared_ptr<const std::vector<SavedValue>>(&values, [](const auto*) {}));
    writer.encodeAll();
    while (!writer.step()) {
    }
    return writer.saved();
}
}  // namespace

bool saveSnapshot(const std::vector<SavedValue>& values) {
    const bool saved = writeSnapshot(values);
    tellOutcome(saved);
    return saved;
}

SaveWorker& SaveWorker::instance() {
    static SaveWorker worker;
    return worker;
}

SaveWorker::~SaveWorker() { wait(); }

void SaveWorker::saveDuringFrames(bool on) {
    wait();
    std::lock_guard lock(mutex_);
    duringFrames_ = on;
}

bool SaveWorker::advance(std::chrono::microseconds budget) {
    std::lock_guard lock(mutex_);
    if (!inFrames_) return true;
    const auto until = std::chrono::steady_clock::now() + budget;
    while (!inFrames_->writer.step())
        if (std::chrono::steady_clock::now() >= until) return false;
    finishInFrames();
    return true;
}

void SaveWorker::finishInFrames() {
    while (!inFrames_->writer.step()) {
    }
    const auto done = std::move(inFrames_);
    tellOutcome(done->writer.saved());
    if (done->after) done->after(done->writer.values(), done->writer.saved());
}

void SaveWorker::submit(std::vector<SavedValue> values, AfterSave after) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
    if (inFrames_) finishInFrames();
    // Kept here as well as in the thread, for the save without one.
    auto shared = std::make_shared<const std::vector<SavedValue>>(std::move(values));
    if (duringFrames_) {
        inFrames_.reset(new InFrames{SnapshotWriter(shared), std::move(after)});
        return;
    }
    const auto save = [shared, after = std::move(after)] {
        const bool saved = saveSnapshot(*shared);
        if (after) after(*shared, saved);
    };
    try {
        // Registered as background work: a script's frames wait for the save (and its backup) to finish.
        thread_ = std::thread([save, work = platform::backgroundWork().begin()]() mutable {
            save();
            work.end();
        });
    } catch (const std::system_error& error) {
        // No thread to be had (the system's limit reached): this save costs the
        // frame its time, which is better than losing it or ending the game.
        platform::log::warning(std::string("savesystem: no thread for the autosave (") + error.what() +
                               "); saving on this one");
        save();
    }
}

void SaveWorker::wait() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
    if (inFrames_) finishInFrames();
}

bool SaveWorker::saving() const {
    std::lock_guard lock(mutex_);
    return inFrames_ != nullptr;
}

}  // namespace persistence
