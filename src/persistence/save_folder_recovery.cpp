#include "persistence/save_folder_recovery.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace persistence {

void recoverSaveFolderOnce() {
    // Once per folder (tests and the tool switch folders), whichever thread comes first;
    // the others wait, so that none reads a folder that is still being recovered.
    static std::mutex mutex;
    static std::set<std::filesystem::path> recovered;
    const auto folder = platform::dataDir();
    std::lock_guard lock(mutex);
    if (!recovered.insert(folder).second) return;
    const auto recovery = platform::recoverInterruptedCommit(folder);
    if (!recovery.done.empty()) platform::log::warning("SaveStore: " + recovery.done);
    if (!recovery.error.empty()) platform::log::error("SaveStore: cannot recover an interrupted save: " + recovery.error);
}

}  // namespace persistence
