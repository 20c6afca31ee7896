#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

namespace platform {

namespace {

constexpr std::string_view leftoverMarker = ".tmp-";

// How long a read waits for a save file's lock: far longer than a save holds it.
constexpr auto lockWaitStep = std::chrono::milliseconds(10);
constexpr int lockWaitSteps = 200;

FileResult failure(std::string_view what, const std::filesystem::path& path, int errorNumber) {
    return {std::string(what) + " " + path.string() + ": " + std::strerror(errorNumber), errorNumber};
}

int syncFolderOf(const std::filesystem::path& path) {
    const auto folder = path.parent_path();
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { close(); }

int FileDescriptor::close() {
    if (fd_ < 0) return 0;
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

PathCheck checkPath(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return {PathState::present, {}};
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return {PathState::absent, {}};
    return {PathState::unknown, failure("cannot look at", path, error).error};
}

bool pathExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

FileResult createFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>* created) {
    struct stat existing {};
    if (::stat(folder.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return {};  // the usual case
    std::filesystem::path walked;
    for (const auto& part : folder) {
        walked /= part;
        if (part == walked.root_path() || part.empty()) continue;
        if (::mkdir(walked.c_str(), 0700) == 0) {
            if (created) created->push_back(walked);
            continue;
        }
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(walked.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        return {"cannot create folder " + walked.string() + ": " +
                (error == EEXIST ? std::string("a file is in the way") : std::strerror(error))};
    }
    return {};
}

void removeFolders(const std::vector<std::filesystem::path>& created) {
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder) ::rmdir(folder->c_str());
}

namespace {

enum class ReadKind {
    saveFile,  // regular only, up to maxReadSize, under a shared lock
    dataFile,  // regular only, up to maxDataFileSize
    stream,    // anything but a folder (a pipe is read to its end), up to maxDataFileSize
};

std::string sizeText(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Reads a file whole. A save or data file must be a regular one, so that a pipe,
// device or folder is refused without waiting on it; a stream is what a user named
// on purpose (a script from a pipe) and is waited on. A save file is read under a
// shared lock (see below).
FileResult readWhole(const std::filesystem::path& path, std::string& content, ReadKind kind,
                     std::size_t dataLimit = maxDataFileSize) {
    content.clear();
    // Not blocking, so that opening a pipe or a device returns at once and fstat can
    // turn it away; on a regular file the flag changes nothing.
    const int blocking = kind == ReadKind::stream ? 0 : O_NONBLOCK;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | blocking | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return failure("cannot open", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failure("cannot read", path, errno);
    if (S_ISDIR(info.st_mode)) return {"cannot read " + path.string() + ": it is a folder, not a file"};
    if (kind != ReadKind::stream && !S_ISREG(info.st_mode)) return {"cannot read " + path.string() + ": not a regular file"};
    const bool saveFile = kind == ReadKind::saveFile;
    const std::size_t limit = saveFile ? maxReadSize : dataLimit;
    const auto tooLarge = FileResult{"cannot read " + path.string() + ": larger than " +
                                     (saveFile ? std::to_string(limit / 1024) + " KiB, far more than a save file holds"
                                               : sizeText(limit) + ", far more than the game reads")};
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) return tooLarge;
    if (saveFile) {
        // Should saves swap this file out and want to rewrite it as a spare while this
        // read is under way, the shared lock makes them take a fresh spare instead. A
        // file system without locks is read all the same. A save holds its file's
        // exclusive lock only for the moment of putting it in place; a lock held for
        // longer is another program's, and the file is read without waiting for good.
        for (int waited = 0; ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0;) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || waited++ == lockWaitSteps) break;
            std::this_thread::sleep_for(lockWaitStep);
        }
    }
    if (S_ISREG(info.st_mode)) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            content.clear();
            return failure("cannot read", path, error);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > limit) {  // it grew while being read, or a stream without end
            content.clear();
            return tooLarge;
        }
    }
    return {};
}

}  // namespace

FileResult readWholeFile(const std::filesystem::path& path, std::string& content) {
    return readWhole(path, content, ReadKind::saveFile);
}

FileResult readRegularFile(const std::filesystem::path& path, std::string& content, std::size_t limit) {
    return readWhole(path, content, ReadKind::dataFile, limit);
}

FileResult readToEnd(const std::filesystem::path& path, std::string& content) {
    return readWhole(path, content, ReadKind::stream);
}

FileResult moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        // A file system that cannot promise "no replace" gets a check just before.
        if (error == EINVAL || error == ENOSYS) {
            if (checkPath(to).state != PathState::absent) return failure("cannot move to", to, EEXIST);
            if (::rename(from.c_str(), to.c_str()) == 0) error = 0;
            else error = errno;
        }
        if (error != 0) return {"cannot move " + from.string() + " to " + to.string() + ": " + std::strerror(error)};
    }
    if (int error = syncFolderOf(to)) return failure("cannot sync the folder of", to, error);
    if (int error = syncFolderOf(from)) return failure("cannot sync the folder of", from, error);
    return {};
}

namespace {
// "20261224T101500Z"
std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
}  // namespace

MovedAside moveAside(const std::filesystem::path& from, const std::filesystem::path& folder) {
    if (auto made = createFolders(folder); !made.ok()) return {{}, made.error};
    const std::string stamped = from.filename().string() + "." + utcStamp();
    for (int number = 0; number < 1000; ++number) {
        auto target = folder / (number == 0 ? stamped : stamped + "." + std::to_string(number));
        if (checkPath(target).state != PathState::absent) continue;
        if (auto moved = moveWithoutReplacing(from, target); !moved.ok()) return {{}, moved.error};
        return {target, {}};
    }
    return {{}, "too many files of that name in " + folder.string()};
}

bool isReplacementLeftover(std::string_view fileName) {
    return fileName.starts_with('.') && fileName.find(leftoverMarker) != std::string_view::npos;
}

}  // namespace platform
