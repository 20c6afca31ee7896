#include "persistence/parallel_load.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "persistence/save_folder_recovery.h"
#include "platform/background_work.h"
#include "platform/folder_locks.h"
#include "platform/settings.h"

namespace persistence {

namespace {
LoadedKey readKey(const SavedKey& row) {
    return std::visit(
        [&row](auto* where) {
            using T = std::remove_pointer_t<decltype(where)>;
            auto result = SaveStore::TryLoad<T>(row.key);
            return LoadedKey{SavedValue(std::move(result.value)), result.status, std::move(result.problem)};
        },
        row.variable);
}
}  // namespace

std::vector<LoadedKey> readSavedKeys() {
    // The recovery of an interrupted save comes first: it needs the folder's lock alone.
    recoverSaveFolderOnce();
    // No other program's save puts its files in place between two of these reads.
    const platform::FolderReading reading(platform::dataDir());
    const auto& keys = savedKeys();
    std::vector<LoadedKey> results(keys.size());
    std::atomic<std::size_t> next{kFirstStartKey + 1};
    auto work = [&] {
        for (std::size_t i = next++; i < keys.size(); i = next++) results[i] = readKey(keys[i]);
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min(cores, keys.size()) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    // A thread that cannot be made leaves its share to the others.
    try {
        for (std::size_t i = 0; i < helpers; ++i)
            threads.emplace_back([&work, ticket = platform::backgroundWork().begin()]() mutable {
                work();
                ticket.end();
            });
    } catch (const std::system_error&) {
    }
    work();
    for (auto& thread : threads) thread.join();
    return results;
}

}  // namespace persistence
