/*
 * Locks a data folder through flock() on open descriptors: FolderOwnership locks a file inside it
 * for one owner, while FolderReading takes a shared lock on the folder itself. Each object keeps
 * its descriptor in a member once the lock is had, and closing that descriptor gives the lock up.
 * The owner lock waits without limit or not at all; the folder lock polls through lockWithinBound,
 * whose bound is one value for the whole process.
 */
#include "platform/folder_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace platform {

namespace {

std::atomic<std::chrono::milliseconds::rep>& bound() {
    static std::atomic<std::chrono::milliseconds::rep> milliseconds{30'000};
    return milliseconds;
}

std::string failure(std::string_view what, const std::filesystem::path& path, int errorNumber) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errorNumber);
}

}  // namespace

std::string alreadyRunning(const std::filesystem::path& folder) {
    return "the game is already running on the data folder " + folder.string();
}

FolderOwnership::Outcome FolderOwnership::take(const std::filesystem::path& folder, Wait wait) {
    // An earlier lock goes first, even if this take then fails. Kept open, it would conflict with
    // the new descriptor when the same folder is taken again.
    release();
    problem_.clear();
    if (auto made = createFolders(folder); !made.ok()) {
        problem_ = made.error;
        return Outcome::unavailable;
    }
    const auto path = folder / ownerLockName;
    // The file stays when its owner ends: removing it would let the next two
    // programs lock two different files of the same name. Whatever is at the name
    // serves as the lock, without being written or waited on.
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    FileDescriptor file(::open(path.c_str(), flags | O_CREAT, 0600));
    // Where nothing may be created, a lock file that already exists may still open without
    // O_CREAT.
    if (!file.valid() && (errno == EROFS || errno == EACCES)) file = FileDescriptor(::open(path.c_str(), flags));
    if (!file.valid()) {
        problem_ = failure("cannot open the owner lock", path, errno);
        return Outcome::unavailable;
    }
    const int operation = LOCK_EX | (wait == Wait::no ? LOCK_NB : 0);
    // A signal only restarts the wait. The busy outcome leaves problem_ empty.
    while (::flock(file.get(), operation) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return Outcome::busy;
        problem_ = failure("cannot lock", path, errno);
        return Outcome::unavailable;
    }
    // Only a locked descriptor reaches lock_, so owned() can go by its validity; on the earlier
    // returns the local one closes itself.
    lock_ = std::move(file);
    return Outcome::owned;
}

FolderReading::FolderReading(const std::filesystem::path& folder) {
    folder_ = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.valid()) {
        result_ = {failure("cannot open", folder, errno)};
        return;
    }
    if (int error = lockWithinBound(folder_.get(), LOCK_SH)) {
        result_ = {error == EWOULDBLOCK ? "another program keeps the folder " + folder.string() + " locked"
                                        : failure("cannot lock", folder, error)};
        folder_.close();
    }
}

// flock() has no timeout, hence the polling. The lock is tried before the clock is checked, so
// even a bound of zero gets one attempt.
int lockWithinBound(int fd, int operation) {
    const auto until = std::chrono::steady_clock::now() + folderLockBound();
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= until) return EWOULDBLOCK;
        // Commits and readers hold the lock for milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::chrono::milliseconds folderLockBound() { return std::chrono::milliseconds(bound().load()); }

void setFolderLockBound(std::chrono::milliseconds milliseconds) { bound() = milliseconds.count(); }

}  // namespace platform
