#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

constexpr std::string_view leftoverMarker = ".tmp-";

FileResult failure(std::string_view what, const std::filesystem::path& path, int errorNumber) {
    return {std::string(what) + " " + path.string() + ": " + std::strerror(errorNumber)};
}

// Closes a descriptor when its scope ends, so no error path leaks it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the close's own error, which may be a delayed write error.
    int close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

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

FileResult readWholeFile(const std::filesystem::path& path, std::string& content) {
    content.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return failure("cannot open", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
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
    }
    return {};
}

FileResult replaceWholeFile(const std::filesystem::path& path, std::string_view content, FolderSync folderSync) {
    const auto folder = folderOf(path);
    std::string temporary = (folder / ".").string();
    temporary += path.filename().string();
    temporary += leftoverMarker;
    temporary += "XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return failure("cannot create a temporary file for", path, errno);

    auto abandon = [&](std::string_view what, int error) {
        ::unlink(temporary.c_str());
        return failure(what, path, error);
    };
    if (int error = writeAll(fd.get(), content)) return abandon("cannot write", error);
    if (::fsync(fd.get()) != 0) return abandon("cannot sync", errno);
    if (int error = fd.close()) return abandon("cannot close", error);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return abandon("cannot replace", errno);
    if (folderSync == FolderSync::now) return syncFolder(folder);
    return {};
}

FileResult syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return failure("cannot open folder", folder, errno);
    if (::fsync(fd.get()) != 0) return failure("cannot sync folder", folder, errno);
    return {};
}

bool isReplacementLeftover(std::string_view fileName) {
    return fileName.starts_with('.') && fileName.find(leftoverMarker) != std::string_view::npos;
}

}  // namespace platform
