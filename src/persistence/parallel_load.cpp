#include "persistence/parallel_load.h"

#include "persistence/on_all_cores.h"
#include "persistence/save_folder_recovery.h"
#include "platform/folder_locks.h"
#include "platform/settings.h"

namespace persistence {

LoadedKey readSavedKey(const SavedKey& row) {
    return std::visit(
        [&row](auto* where) {
            using T = std::remove_pointer_t<decltype(where)>;
            auto result = SaveStore::TryLoad<T>(row.key);
            return LoadedKey{SavedValue(std::move(result.value)), result.status, std::move(result.problem)};
        },
        row.variable);
}

std::vector<LoadedKey> readSavedKeys() {
    // The recovery of an interrupted save comes first: it needs the folder's lock alone.
    recoverSaveFolderOnce();
    // No other program's save puts its files in place between two of these reads.
    const platform::FolderReading reading(platform::dataDir());
    const auto& keys = savedKeys();
    std::vector<LoadedKey> results(keys.size());
    constexpr std::size_t first = kFirstStartKey + 1;  // the marker's value is never read
    onAllCores(keys.size() - first, [&](std::size_t i) { results[first + i] = readSavedKey(keys[first + i]); });
    return results;
}

}  // namespace persistence
