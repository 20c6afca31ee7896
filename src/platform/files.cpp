#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

constexpr std::string_view leftoverMarker = ".tmp-";
constexpr std::string_view spareSuffix = ".tmp-spare";

FileResult failure(std::string_view what, const std::filesystem::path& path, int errorNumber) {
    return {std::string(what) + " " + path.string() + ": " + std::strerror(errorNumber)};
}

int lock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Writes the content over a file of the given length and cuts off what is left of its
// old content. Most saves keep a file's length, so most need no cut.
int overwrite(int fd, std::string_view content, off_t length) {
    off_t offset = 0;
    while (!content.empty()) {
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

bool isRegularFile(int folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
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

bool pathExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

FileResult createFolders(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return {"cannot create folder " + folder.string() + ": " + ec.message()};
    return {};
}

namespace {
// Reads what is left of an open file; content is left empty on failure.
FileResult readRest(int fd, const std::filesystem::path& path, std::string& content) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            content.clear();
            return failure("cannot read", path, error);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return {};
}
}  // namespace

FileResult readWholeFile(const std::filesystem::path& path, std::string& content) {
    content.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return failure("cannot open", path, errno);
    // Should saves swap this file out and rewrite it as a spare while this read is under
    // way, the shared lock makes that rewrite fail instead. A file system without locks
    // is read all the same.
    lock(fd.get(), LOCK_SH);
    return readRest(fd.get(), path, content);
}

FileResult readRegularFile(const std::filesystem::path& path, std::string& content) {
    content.clear();
    // Non-blocking, so that opening a FIFO or a device returns at once and fstat can
    // turn it away; on a regular file the flag changes nothing.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) return failure("cannot open", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failure("cannot read", path, errno);
    if (S_ISDIR(info.st_mode)) return {"cannot read " + path.string() + ": it is a folder, not a file"};
    if (!S_ISREG(info.st_mode)) return {"cannot read " + path.string() + ": not a regular file"};
    return readRest(fd.get(), path, content);
}

FileReplacements::~FileReplacements() {
    for (const auto& [name, folder] : folders_)
        for (const auto& [path, staged] : folder.files) drop(folder, staged);
}

FileResult FileReplacements::stage(const std::filesystem::path& path, std::string_view content) {
    const auto folderName = folderOf(path);
    auto& folder = folders_[folderName];
    FileResult result = folder.folder.valid() ? FileResult{} : enter(folderName, path, folder);
    if (!result.ok()) {
        folders_.erase(folderName);
        return result;
    }
    auto [entry, fresh] = folder.files.try_emplace(path);
    Staged& staged = entry->second;
    if (fresh) result = openSpare(folder, path, staged);
    if (result.ok()) {
        if (int error = overwrite(staged.file.get(), content, staged.length)) result = failure("cannot write", path, error);
    }
    if (!result.ok()) {
        if (staged.file.valid()) drop(folder, staged);
        folder.files.erase(entry);
        if (folder.files.empty()) folders_.erase(folderName);
        return result;
    }
    staged.content = content;
    staged.length = static_cast<off_t>(content.size());
    return {};
}

// Only one process at a time saves into a folder: it holds the folder's lock from its
// first staged file to the end of its commit. Spares are rewritten in place, so a swap
// that made a file a spare must be durable first, or a crash could leave that rewrite
// under the file's name; the folder's sync on entering sees to that, whoever swapped.
FileResult FileReplacements::enter(const std::filesystem::path& name, const std::filesystem::path& path, Folder& folder) {
    folder.folder = FileDescriptor(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.folder.valid()) return failure("cannot create a temporary file for", path, errno);
    if (int error = lock(folder.folder.get(), LOCK_EX | LOCK_NB)) {
        if (error == EWOULDBLOCK) return {"cannot replace " + path.string() + ": another save into its folder is under way"};
        return failure("cannot lock the folder of", path, error);
    }
    if (::fsync(folder.folder.get()) != 0) return failure("cannot sync folder", name, errno);
    return {};
}

FileResult FileReplacements::openSpare(Folder& folder, const std::filesystem::path& path, Staged& staged) {
    staged.name = path.filename().string();
    staged.spare = "." + staged.name + std::string(spareSuffix);
    staged.swap = isRegularFile(folder.folder.get(), staged.name);
    // Not blocking, so that a pipe in the spare's place fails rather than hangs.
    FileDescriptor spare(::openat(folder.folder.get(), staged.spare.c_str(),
                                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!spare.valid()) return failure("cannot create a temporary file for", path, errno);
    struct stat held {};
    if (::fstat(spare.get(), &held) != 0) return failure("cannot create a temporary file for", path, errno);
    if (!S_ISREG(held.st_mode)) return {"cannot replace " + path.string() + ": " + staged.spare + " is in the way"};
    // A reader that opened this file while it was still in place holds a shared lock.
    if (int error = lock(spare.get(), LOCK_EX | LOCK_NB))
        return failure("cannot rewrite the temporary file for", path, error);
    staged.file = std::move(spare);
    staged.length = held.st_size;
    return {};
}

std::optional<std::string_view> FileReplacements::staged(const std::filesystem::path& path) const {
    const auto folder = folders_.find(folderOf(path));
    if (folder == folders_.end()) return std::nullopt;
    const auto file = folder->second.files.find(path);
    if (file == folder->second.files.end()) return std::nullopt;
    return std::string_view(file->second.content);
}

std::vector<FileReplacements::Failure> FileReplacements::commit() {
    std::vector<Failure> failures;
    for (auto& [name, folder] : folders_) commit(name, folder, failures);
    folders_.clear();
    return failures;
}

void FileReplacements::commit(const std::filesystem::path& name, Folder& folder, std::vector<Failure>& failures) {
    // One file syncs its own content. Several share one sync of their file system,
    // which writes them all at once instead of waiting for the disk once per file.
    FileResult synced;
    if (folder.files.size() == 1) {
        const auto& [path, staged] = *folder.files.begin();
        if (::fdatasync(staged.file.get()) != 0) synced = failure("cannot sync", path, errno);
    } else if (::syncfs(folder.folder.get()) != 0) {
        synced = failure("cannot sync the files saved in", name, errno);
    }
    std::vector<std::filesystem::path> inPlace;
    for (auto& [path, staged] : folder.files) {
        FileResult result = synced;
        if (result.ok()) {
            if (int error = putInPlace(folder.folder.get(), staged)) result = failure("cannot replace", path, error);
        }
        if (result.ok()) {
            inPlace.push_back(path);
        } else {
            drop(folder, staged);
            failures.push_back({path, result.error});
        }
        staged.file.close();
    }
    if (!inPlace.empty() && ::fsync(folder.folder.get()) != 0) {
        const auto error = failure("cannot sync folder", name, errno).error + " (the new content may not survive a crash)";
        for (const auto& path : inPlace) failures.push_back({path, error});
    }
}

// Swapping the spare with the old file makes the old content the next spare. Where
// there is no old file, or the file system cannot swap, the spare is renamed over it.
int FileReplacements::putInPlace(int folder, const Staged& staged) {
    if (staged.swap &&
        ::renameat2(folder, staged.spare.c_str(), folder, staged.name.c_str(), RENAME_EXCHANGE) == 0)
        return 0;
    if (staged.swap && errno != EINVAL && errno != ENOENT && errno != ENOSYS) return errno;
    return ::renameat(folder, staged.spare.c_str(), folder, staged.name.c_str()) == 0 ? 0 : errno;
}

// The spare holds nothing worth keeping; removing it leaves the folder as it was.
void FileReplacements::drop(const Folder& folder, const Staged& staged) {
    ::unlinkat(folder.folder.get(), staged.spare.c_str(), 0);
}

FileResult replaceWholeFile(const std::filesystem::path& path, std::string_view content) {
    FileReplacements replacement;
    if (auto staged = replacement.stage(path, content); !staged.ok()) return staged;
    const auto failures = replacement.commit();
    return failures.empty() ? FileResult{} : FileResult{failures.front().error};
}

bool isReplacementLeftover(std::string_view fileName) {
    return fileName.starts_with('.') && fileName.find(leftoverMarker) != std::string_view::npos;
}

}  // namespace platform
