/*
 * Keeps dated copies of the saved game in a folder and thins them out by age. writeBackup turns
 * the values into a bundle, stores it under a name made from the time, then has thinBackups delete
 * what backupsToKeep does not choose. No index is kept: listBackups reads time and number back out
 * of the file names, so the writing and the parsing of names must stay in step.
 */
#include "persistence/backups.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace persistence {

namespace {

constexpr std::string_view prefix = "backup-";
constexpr std::string_view suffix = ".json";
constexpr std::int64_t kDay = 24 * 60 * 60;

// "20260301T101500Z" for a time, and back.
std::string compactStamp(std::int64_t seconds) {
    std::string iso = utcTimeText(seconds);  // 2026-03-01T10:15:00Z
    std::erase(iso, '-');
    std::erase(iso, ':');
    return iso;
}

std::optional<std::int64_t> stampTime(std::string_view stamp) {
    if (stamp.size() != 16) return std::nullopt;
    const std::string iso = std::string(stamp.substr(0, 4)) + "-" + std::string(stamp.substr(4, 2)) + "-" +
                            std::string(stamp.substr(6, 2)) + "T" + std::string(stamp.substr(9, 2)) + ":" +
                            std::string(stamp.substr(11, 2)) + ":" + std::string(stamp.substr(13, 2)) + "Z";
    // The text built above has its own T and Z, so without this check a stamp with other
    // characters in those two places would pass.
    if (stamp[8] != 'T' || stamp[15] != 'Z') return std::nullopt;
    return parseUtcTime(iso);
}

// The backup a name stands for: "backup-<stamp>.json" or "backup-<stamp>-<n>.json".
std::optional<Backup> backupOfName(const std::string& name) {
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    std::string_view middle(name);
    // The subtraction cannot go below zero: the prefix ends in a dash, which the suffix lacks, so
    // the two cannot overlap in a short name.
    middle = middle.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int number = 1;
    // "20260301T101500Z-2" splits into the 16-character stamp and number 2; a bare stamp is number
    // 1. At most three digits keep std::stoi in range and match the limit in writeBackup.
    if (middle.size() > 16) {
        const auto digits = middle.substr(17);
        if (middle[16] != '-' || digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        number = std::stoi(std::string(digits));
        middle = middle.substr(0, 16);
    }
    const auto time = stampTime(middle);
    if (!time) return std::nullopt;
    return Backup{name, *time, number};
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && !name.starts_with('.') &&
           name.find('\0') == std::string::npos;
}

// Rounds down, since plain division rounds towards zero and would put the seconds on both sides of
// 0 into one day: -1 gives (-1 - 86400 + 1) / 86400 = -1, not 0.
std::int64_t dayOf(std::int64_t seconds) { return seconds >= 0 ? seconds / kDay : (seconds - kDay + 1) / kDay; }

}  // namespace

std::filesystem::path backupsFolder() { return platform::dataDir() / "backups"; }

std::vector<Backup> listBackups() {
    std::vector<Backup> backups;
    std::error_code ec;
    // A folder that does not exist yet sets ec and yields no entries, so the list is empty.
    for (const auto& entry : std::filesystem::directory_iterator(backupsFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if (!entry.is_regular_file(kind)) continue;
        if (auto backup = backupOfName(name)) backups.push_back(std::move(*backup));
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        return a.takenAt != b.takenAt ? a.takenAt > b.takenAt : a.number > b.number;
    });
    return backups;
}

// Returns ascending indices into takenAt: the newest kBackupsKept, plus the newest of each of the
// last kBackupDaysKept UTC days, today included. If that were 3 days and today day 100, the loop
// would visit 98, 99 and 100. An index chosen both ways is listed once.
std::vector<std::size_t> backupsToKeep(const std::vector<std::int64_t>& takenAt, std::int64_t now) {
    std::vector<std::size_t> newestFirst(takenAt.size());
    for (std::size_t i = 0; i < newestFirst.size(); ++i) newestFirst[i] = i;
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [&](std::size_t a, std::size_t b) { return takenAt[a] > takenAt[b]; });
    std::vector<std::size_t> kept(newestFirst.begin(), newestFirst.begin() + std::min(kBackupsKept, newestFirst.size()));
    const std::int64_t today = dayOf(now);
    for (std::int64_t day = today - kBackupDaysKept + 1; day <= today; ++day) {
        const auto newestOfDay = std::find_if(newestFirst.begin(), newestFirst.end(),
                                              [&](std::size_t i) { return dayOf(takenAt[i]) == day; });
        if (newestOfDay != newestFirst.end() && std::find(kept.begin(), kept.end(), *newestOfDay) == kept.end())
            kept.push_back(*newestOfDay);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

bool backupDue(std::int64_t now) {
    const auto backups = listBackups();
    return std::none_of(backups.begin(), backups.end(), [now](const Backup& backup) {
        // A backup stamped later than now, as after the clock was set back, does not count;
        // otherwise the negative difference would hold off new backups until the clock caught up.
        return backup.takenAt <= now && now - backup.takenAt < kBackupEverySeconds;
    });
}

BackupWritten writeBackup(const std::vector<SavedValue>& values, std::int64_t now) {
    const auto bundle = writeBundle(values, now);
    if (!bundle.text) return {std::nullopt, bundle.problem};
    const auto folder = backupsFolder();
    if (auto made = platform::createFolders(folder); !made.ok()) return {std::nullopt, made.error};
    const std::string stamp = compactStamp(now);
    for (int number = 1; number < 1000; ++number) {
        const std::string name =
            std::string(prefix) + stamp + (number == 1 ? "" : "-" + std::to_string(number)) + std::string(suffix);
        // Only a name known to be free is taken, so an earlier backup of the same second stays; a
        // name whose state is unknown is passed over too.
        if (platform::checkPath(folder / name).state != platform::PathState::absent) continue;
        if (auto written = platform::replaceWholeFile(folder / name, *bundle.text); !written.ok())
            return {std::nullopt, written.error};
        thinBackups(now);
        return {name, {}};
    }
    return {std::nullopt, "too many backups of the same second in " + folder.string()};
}

std::size_t thinBackups(std::int64_t now) {
    const auto backups = listBackups();
    std::vector<std::int64_t> times;
    for (const auto& backup : backups) times.push_back(backup.takenAt);
    const auto kept = backupsToKeep(times, now);
    std::size_t removed = 0;
    for (std::size_t i = 0; i < backups.size(); ++i) {
        // The index i fits both lists because times was filled in the order of backups; the search
        // relies on backupsToKeep returning its indices sorted.
        if (std::binary_search(kept.begin(), kept.end(), i)) continue;
        std::error_code ec;
        // A file already gone gives false without an error, so it is neither counted nor reported.
        if (std::filesystem::remove(backupsFolder() / backups[i].name, ec)) ++removed;
        else if (ec) platform::log::warning("backups: cannot remove the old backup " + backups[i].name + ": " + ec.message());
    }
    return removed;
}

BundleRead readBackup(const std::string& name) {
    if (!isPlainName(name)) return {std::nullopt, "\"" + name + "\" is not the name of a backup (see the list of backups)"};
    return readBundleFile(backupsFolder() / name);
}

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace persistence
