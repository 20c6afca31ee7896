#include "persistence/save_worker.h"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>

#include "persistence/on_all_cores.h"
#include "platform/background_work.h"
#include "platform/debug_log.h"

namespace persistence {

std::vector<SavedValue> takeSnapshot() {
    std::vector<SavedValue> values;
    values.reserve(savedKeys().size());
    for (const SavedKey& row : savedKeys()) values.push_back(valueOf(row.variable));
    return values;
}

bool saveSnapshot(const std::vector<SavedValue>& values) {
    const auto& keys = savedKeys();
    const std::size_t count = std::min(keys.size(), values.size());
    // The key derivation of every file is nearly all of a save's time: every core
    // takes a share, then the files are written and put in place in table order.
    std::vector<SaveStore::Encoded> encoded(count);
    onAllCores(count, [&](std::size_t i) {
        encoded[i] = std::visit([&](const auto& value) { return SaveStore::Encode(keys[i].key, value); }, values[i]);
    });
    SaveStore::Batch batch;
    for (std::size_t i = 0; i < count; ++i) {
        if (!SaveStore::Save(encoded[i])) {
            // The store has named the cause; a batch with a failed file puts none in place.
            platform::log::error("savesystem: the autosave stopped at key \"" + std::string(keys[i].key) +
                                 "\"; the next autosave tries again");
            batch.commit();
            return false;
        }
        if (i + 1 == kKeysBeforeSavedLine) platform::log::info("Gespeichert");
    }
    if (batch.commit()) return true;
    platform::log::error("savesystem: the autosave could not put its files in place; the next autosave tries again");
    return false;
}

SaveWorker& SaveWorker::instance() {
    static SaveWorker worker;
    return worker;
}

SaveWorker::~SaveWorker() { wait(); }

void SaveWorker::submit(std::vector<SavedValue> values, AfterSave after) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
    // Kept here as well as in the thread, for the save without one.
    auto shared = std::make_shared<const std::vector<SavedValue>>(std::move(values));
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
}

}  // namespace persistence
