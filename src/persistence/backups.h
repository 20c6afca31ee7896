#pragma once
// Rolling backups of the whole game: save bundles in "backups/" of the data
// folder, one file each, named by the UTC time they were taken
// ("backup-20260301T101500Z.json"). The game takes one after an autosave when
// the newest is older than ten minutes, and before a restore or an import
// replaces the game; thinning keeps the last 12 and the newest of each of the
// last 7 days (UTC), and removes the others. Files of other names are left alone.
//
// Threads: the save worker takes backups while the main thread may list them;
// a backup appears whole or not at all, and a listing skips one that vanishes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "persistence/save_bundle.h"

namespace persistence {

inline constexpr std::int64_t kBackupEverySeconds = 10 * 60;
inline constexpr std::size_t kBackupsKept = 12;
inline constexpr int kBackupDaysKept = 7;

std::filesystem::path backupsFolder();

struct Backup {
    std::string name;     // the file name in backupsFolder()
    std::int64_t takenAt = 0;  // from the name, seconds since 1970
    int number = 1;            // the second of the same second is "-2", and so on
};

// The backups, newest first (by the time in their names).
std::vector<Backup> listBackups();

// Which of the backups taken at the given times the rule keeps at time now:
// their indexes, in ascending order. The pure rule, used by thinBackups.
std::vector<std::size_t> backupsToKeep(const std::vector<std::int64_t>& takenAt, std::int64_t now);

// True when no backup was taken in the ten minutes before now.
bool backupDue(std::int64_t now);

struct BackupWritten {
    std::optional<std::string> name;  // the new backup's file name
    std::string problem;
};

// Writes the values (one per key of the table) as a new backup taken at now,
// then thins the folder. Never replaces an earlier backup.
BackupWritten writeBackup(const std::vector<SavedValue>& values, std::int64_t now);

// Removes what the rule does not keep; returns how many it removed.
std::size_t thinBackups(std::int64_t now);

// The backup's bundle, checked; name must be the plain name of a file in the folder.
BundleRead readBackup(const std::string& name);

// The wall-clock time now, seconds since 1970.
std::int64_t secondsNow();

}  // namespace persistence
