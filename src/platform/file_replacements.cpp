// Replacing several files all or nothing.
//
// The commit protocol, for a commit of more than one file:
//   1. stage: each new content goes into the spare beside its target (".K.tmp-spare"),
//      under the journal folder's lock;
//   2. the marker ".save-batch.tmp-commit" in the journal folder lists every target
//      with the length and hash of its new content;
//   3. one sync per file system makes the spares and the marker durable together;
//      nothing has changed under any target's name before this point;
//   4. each spare is swapped with its target (the old content becomes the spare) or
//      renamed over it; the folders are synced;
//   5. the marker is removed.
// Recovery (the first process to lock the journal folder after a crash): no marker
// means step 4 never began, so nothing is to be done. A marker whose every target
// holds either its new content or a whole new content in its spare means step 3 was
// complete: the remaining renames are done. Anything else (a torn marker, a spare
// lost or cut short by the crash) means step 3 was not, so no rename happened: the
// marker is dropped. Either way the marker goes last, so a crash during recovery is
// recovered the same way. A marker whose removal was not yet durable when power
// failed names targets that already hold its contents and changes nothing.
//
// A single file needs no marker: its swap or rename is atomic on its own. Files
// replaced together must lie right in the journal folder: the marker names them by
// their names alone, and recovery refuses any entry that is not a plain name, so
// that a damaged or planted marker renames nothing outside the folder.
//
// A spare is rewritten in place only when it is plainly the store's alone: a regular
// file of this user with no other hard link, that no reader holds open. Anything else
// at its name (an old file with a backup's hard link, a file of another user or
// read-only, a link, a pipe) is removed and a fresh spare made, so a save never
// writes into a file that something else still sees.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/commit_journal.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/folder_locks.h"

namespace platform {

namespace {

FileResult failure(std::string_view what, const std::filesystem::path& path, int errorNumber) {
    return {std::string(what) + " " + path.string() + ": " + std::strerror(errorNumber)};
}

int lock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Writes the content from the start and cuts off what is left of a longer old one.
// Most saves keep a file's length, so most need no cut.
int overwrite(int fd, std::string_view content, off_t length) {
    off_t offset = 0;
    while (!content.empty()) {
        journal::beforeChange();
        ssize_t written = ::pwrite(fd, content.data(), content.size(), offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return offset >= length || ::ftruncate(fd, offset) == 0 ? 0 : errno;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const FileId& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> idOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

FileDescriptor openFolder(const std::filesystem::path& folder) {
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Waits for a reader or another commit in the folder (milliseconds), up to a
// bound that only a hung program reaches.
FileResult lockFolder(int folder, const std::filesystem::path& path) {
    if (int error = lockWithinBound(folder, LOCK_EX)) {
        if (error == EWOULDBLOCK) return {"cannot replace " + path.string() + ": another save into its folder is under way"};
        return failure("cannot lock the folder of", path, error);
    }
    return {};
}

// Makes room for a fresh file: whatever is at the name (a spare that cannot be
// reused, a link, a pipe, an empty folder) is removed, never written through. A
// folder with something in it is nobody's spare or marker, yet it would block
// every save: it is moved into the damaged folder beside the journal, as the
// store keeps a file it cannot read, and kept there whole.
FileResult clearName(int folder, const std::string& name, const std::filesystem::path& at,
                     const std::filesystem::path& damaged, const std::filesystem::path& path) {
    journal::beforeChange();
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return {};
    if ((errno == EISDIR || errno == EPERM) && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) return {};
    const int error = errno;
    if (error == ENOTEMPTY || error == EEXIST) {
        journal::beforeChange();
        const auto moved = moveAside(at, damaged);
        if (moved.error.empty()) {
            log::warning("a folder stood where a save keeps " + at.string() + "; it was moved to " + moved.where.string());
            return {};
        }
        return {"cannot replace " + path.string() + ": " + name + " is in the way and cannot be moved aside (" +
                moved.error + ")"};
    }
    return {"cannot replace " + path.string() + ": " + name + " is in the way (" + std::strerror(error) + ")"};
}

}  // namespace

FileReplacements::FileReplacements(std::filesystem::path journalFolder) : journalFolder_(std::move(journalFolder)) {}

FileReplacements::~FileReplacements() { dropAll(); }

void FileReplacements::dropAll() {
    for (auto& [name, folder] : folders_) {
        for (auto& [path, staged] : folder.files) {
            if (staged.file.valid()) ::unlinkat(folder.folder.get(), staged.spareName.c_str(), 0);
            staged.file.close();
        }
    }
    folders_.clear();
}

FileResult FileReplacements::enterJournal(const std::filesystem::path& path) {
    // A journal folder given by the owner (the data folder) is made when missing; the
    // folder of a file is not, since that file cannot be saved without it anyway.
    const bool given = !journalFolder_.empty();
    if (!given) journalFolder_ = folderOf(path);
    journal_ = openFolder(journalFolder_);
    if (!journal_.valid() && given && errno == ENOENT && createFolders(journalFolder_).ok())
        journal_ = openFolder(journalFolder_);
    if (!journal_.valid()) return failure("cannot open the save folder for", path, errno);
    if (auto locked = lockFolder(journal_.get(), path); !locked.ok()) {
        journal_.close();
        return locked;
    }
    // A marker is only ever seen here when its process crashed: finish or drop its
    // commit before staging over its files. What cannot be recovered was reported by
    // the first recovery of the process and is cleared away by this commit.
    journal::recoverLocked(journal_.get(), journalFolder_);
    return {};
}

FileResult FileReplacements::enter(const std::filesystem::path& name, const std::filesystem::path& path, Folder& folder) {
    folder.folder = openFolder(name);
    if (!folder.folder.valid()) return failure("cannot create a temporary file for", path, errno);
    // The journal folder is locked already, through its own descriptor; a second
    // lock on it would conflict with the first.
    if (idOf(folder.folder.get()) == idOf(journal_.get())) return {};
    return lockFolder(folder.folder.get(), path);
}

FileResult FileReplacements::stage(const std::filesystem::path& path, std::string_view content) {
    const auto fileName = path.filename();
    if (fileName.empty() || fileName == "." || fileName == "..")
        return {"cannot replace " + path.string() + ": it does not name a file"};
    if (!journal_.valid()) {
        if (auto entered = enterJournal(path); !entered.ok()) return entered;
    }
    const auto folderName = folderOf(path);
    auto& folder = folders_[folderName];
    FileResult result = folder.folder.valid() ? FileResult{} : enter(folderName, path, folder);
    if (!result.ok()) {
        folders_.erase(folderName);
        return result;
    }
    auto [entry, fresh] = folder.files.try_emplace(path);
    Staged& staged = entry->second;
    if (fresh) {
        staged.name = fileName.string();
        staged.spareName = journal::spareNameOf(staged.name);
        struct stat target {};
        const bool there = ::fstatat(folder.folder.get(), staged.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && S_ISDIR(target.st_mode)) result = {"cannot replace " + path.string() + ": a folder is in its place"};
        // A device or socket is no file anyone saved: renaming over it would take it
        // away from the system (a save tool run as root told to write to /dev/null).
        if (there && (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode) || S_ISSOCK(target.st_mode)))
            result = {"cannot replace " + path.string() + ": a device or socket is in its place"};
        staged.swap = there && S_ISREG(target.st_mode);
        if (result.ok()) result = openSpare(folder.folder.get(), path, staged, journalFolder_ / damagedFolderName);
    }
    if (result.ok()) {
        if (int error = overwrite(staged.file.get(), content, staged.length)) result = failure("cannot write", path, error);
    }
    if (!result.ok()) {
        if (staged.file.valid()) ::unlinkat(folder.folder.get(), staged.spareName.c_str(), 0);
        folder.files.erase(entry);
        if (folder.files.empty()) folders_.erase(folderName);
        return result;
    }
    staged.length = static_cast<off_t>(content.size());
    staged.content = content;
    return {};
}

// The spare to stage into: the last save's old content when it can be reused,
// else a fresh file.
FileResult FileReplacements::openSpare(int folder, const std::filesystem::path& path, Staged& staged,
                                       const std::filesystem::path& damaged) {
    FileDescriptor spare(::openat(folder, staged.spareName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const bool nothingThere = !spare.valid() && errno == ENOENT;
    if (spare.valid()) {
        struct stat info {};
        // A reader that opened this file while it was still in place holds a shared lock.
        const bool reusable = ::fstat(spare.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                              info.st_uid == ::geteuid() && lock(spare.get(), LOCK_EX | LOCK_NB) == 0 &&
                              ((info.st_mode & 07777) == 0600 || ::fchmod(spare.get(), 0600) == 0);
        if (reusable) {
            staged.file = std::move(spare);
            staged.length = info.st_size;
            return {};
        }
        spare.close();
    }
    if (!nothingThere) {
        const auto at = folderOf(path) / staged.spareName;
        if (auto cleared = clearName(folder, staged.spareName, at, damaged, path); !cleared.ok()) return cleared;
    }
    journal::beforeChange();
    staged.file = FileDescriptor(
        ::openat(folder, staged.spareName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!staged.file.valid()) return failure("cannot create a temporary file for", path, errno);
    staged.length = 0;
    // Save files are private whatever the process's umask says.
    if (::fchmod(staged.file.get(), 0600) != 0) return failure("cannot protect", path, errno);
    return {};
}

// Swapping the spare with the old file makes the old content the next spare. Where
// there is no old file, or the file system cannot swap, the spare is renamed over it.
int FileReplacements::putInPlace(int folder, const Staged& staged) {
    if (staged.swap &&
        ::renameat2(folder, staged.spareName.c_str(), folder, staged.name.c_str(), RENAME_EXCHANGE) == 0)
        return 0;
    if (staged.swap && errno != EINVAL && errno != ENOENT && errno != ENOSYS) return errno;
    return ::renameat(folder, staged.spareName.c_str(), folder, staged.name.c_str()) == 0 ? 0 : errno;
}

std::optional<std::string_view> FileReplacements::staged(const std::filesystem::path& path) const {
    const auto folder = folders_.find(folderOf(path));
    if (folder == folders_.end()) return std::nullopt;
    const auto file = folder->second.files.find(path);
    if (file == folder->second.files.end()) return std::nullopt;
    return std::string_view(file->second.content);
}

// Each staged file must still be the one written, and its target not a folder, for
// the renames to be sure to work once they have begun.
std::vector<FileReplacements::Failure> FileReplacements::checkStaged() const {
    std::vector<Failure> failures;
    for (const auto& [name, folder] : folders_) {
        for (const auto& [path, staged] : folder.files) {
            struct stat onDisk {};
            const auto written = idOf(staged.file.get());
            if (::fstatat(folder.folder.get(), staged.spareName.c_str(), &onDisk, AT_SYMLINK_NOFOLLOW) != 0 ||
                !written || FileId{onDisk.st_dev, onDisk.st_ino} != *written) {
                failures.push_back({path, "cannot replace " + path.string() + ": its new content vanished before the commit"});
            } else if (::fstatat(folder.folder.get(), staged.name.c_str(), &onDisk, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(onDisk.st_mode)) {
                failures.push_back({path, "cannot replace " + path.string() + ": a folder is in its place"});
            }
        }
    }
    return failures;
}

// One file syncs its own content and folder entry; several share one sync of each
// file system they are on, which writes them all at once instead of waiting for the
// disk once per file.
FileResult FileReplacements::syncAll() const {
    std::size_t files = 0;
    for (const auto& [name, folder] : folders_) files += folder.files.size();
    if (files == 1) {
        const auto& [name, folder] = *folders_.begin();
        const auto& [path, staged] = *folder.files.begin();
        journal::beforeChange();
        if (::fdatasync(staged.file.get()) != 0) return failure("cannot sync", path, errno);
        return {};
    }
    std::set<dev_t> synced;
    auto syncOnce = [&](int fd, const std::filesystem::path& name) -> FileResult {
        struct stat info {};
        if (::fstat(fd, &info) != 0) return failure("cannot sync the files saved in", name, errno);
        if (!synced.insert(info.st_dev).second) return {};
        journal::beforeChange();
        if (::syncfs(fd) != 0) return failure("cannot sync the files saved in", name, errno);
        return {};
    };
    if (auto result = syncOnce(journal_.get(), journalFolder_); !result.ok()) return result;
    for (const auto& [name, folder] : folders_) {
        if (auto result = syncOnce(folder.folder.get(), name); !result.ok()) return result;
    }
    return {};
}

std::vector<FileReplacements::Failure> FileReplacements::commit() {
    std::vector<Failure> failures = checkStaged();
    std::vector<journal::Entry> entries;
    for (const auto& [name, folder] : folders_)
        for (const auto& [path, staged] : folder.files)
            entries.push_back({path, journal::contentHash(staged.content), staged.content.size()});
    const bool marked = entries.size() > 1;
    // The marker names files by their names alone, and recovery follows no other
    // entry: files elsewhere can be replaced one at a time, but not together.
    if (marked) {
        const auto journalId = idOf(journal_.get());
        for (const auto& [name, folder] : folders_) {
            if (idOf(folder.folder.get()) == journalId) continue;
            for (const auto& [path, staged] : folder.files)
                failures.push_back({path, "cannot replace " + path.string() + " together with other files: only files right in " +
                                              journalFolder_.string() + " can be"});
        }
    }
    const std::string markerName(journal::markerName);
    auto removeMarker = [&] {
        journal::beforeChange();
        ::unlinkat(journal_.get(), markerName.c_str(), 0);
    };
    if (failures.empty() && marked) {
        auto written = clearName(journal_.get(), markerName, journalFolder_ / markerName,
                                 journalFolder_ / damagedFolderName, journalFolder_);
        if (written.ok()) {
            journal::beforeChange();
            FileDescriptor marker(::openat(journal_.get(), markerName.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            int error = marker.valid() ? overwrite(marker.get(), journal::format(entries), 0) : errno;
            if (error != 0) {
                if (marker.valid()) removeMarker();
                written = failure("cannot write the save's commit marker in", journalFolder_, error);
            }
        }
        if (!written.ok())
            for (const auto& entry : entries) failures.push_back({entry.path, written.error});
    }
    if (failures.empty()) {
        if (auto synced = syncAll(); !synced.ok()) {
            if (marked) removeMarker();
            for (const auto& entry : entries) failures.push_back({entry.path, synced.error});
        }
    }
    if (!failures.empty()) {
        dropAll();
        journal_.close();
        return failures;
    }

    // From here on the commit completes, now or at the next start after a crash.
    std::set<std::filesystem::path> renamedIn;
    for (auto& [name, folder] : folders_) {
        for (auto& [path, staged] : folder.files) {
            journal::beforeChange();
            if (int error = putInPlace(folder.folder.get(), staged)) {
                failures.push_back({path, failure("cannot replace", path, error).error});
                ::unlinkat(folder.folder.get(), staged.spareName.c_str(), 0);
            } else {
                renamedIn.insert(name);
            }
            staged.file.close();
        }
    }
    for (auto& [name, folder] : folders_) {
        if (!renamedIn.contains(name)) continue;
        journal::beforeChange();
        if (::fsync(folder.folder.get()) != 0) {
            const auto error = failure("cannot sync folder", name, errno).error + " (the new content may not survive a crash)";
            for (const auto& [path, staged] : folder.files) failures.push_back({path, error});
        }
    }
    if (marked) removeMarker();
    folders_.clear();
    journal_.close();
    return failures;
}

FileResult replaceWholeFile(const std::filesystem::path& path, std::string_view content) {
    FileReplacements replacement;
    if (auto staged = replacement.stage(path, content); !staged.ok()) return staged;
    const auto failures = replacement.commit();
    return failures.empty() ? FileResult{} : FileResult{failures.front().error};
}

Recovery recoverInterruptedCommit(const std::filesystem::path& journalFolder) {
    FileDescriptor folder = openFolder(journalFolder);
    if (!folder.valid()) {
        if (errno == ENOENT) return {};
        return {{}, failure("cannot open the save folder", journalFolder, errno).error};
    }
    // A reader holds the lock for a moment, a commit of a live program until it is
    // done: either way the folder is looked at only once the lock is free.
    if (int error = lockWithinBound(folder.get(), LOCK_EX)) {
        if (error == EWOULDBLOCK)
            return {{}, "another program keeps the save folder " + journalFolder.string() + " locked"};
        return {{}, failure("cannot lock the save folder", journalFolder, error).error};
    }
    return journal::recoverLocked(folder.get(), journalFolder);
}

}  // namespace platform
