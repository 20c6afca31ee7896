#pragma once
// The platform's file seam: the few file operations the game needs, each
// reporting failure as a result with a readable message instead of throwing.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Outcome of a file operation; the message names the path and the system's reason.
struct FileResult {
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

// True when a file or a folder exists at the path; an unreadable path counts as absent.
bool pathExists(const std::filesystem::path& path);

// Creates the folder and every missing folder above it.
FileResult createFolders(const std::filesystem::path& folder);

// Reads the whole file into content (left empty on failure).
FileResult readWholeFile(const std::filesystem::path& path, std::string& content);
// The same for data files the game ships (scenes, settings, language tables): only a
// regular file is read, so a folder, a FIFO or a device in its place is refused at
// once instead of hanging or failing deep inside a parser.
FileResult readRegularFile(const std::filesystem::path& path, std::string& content);

// Owns an open file descriptor and closes it when its scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and returns the close's own error (0 when none), which may be a
    // delayed write error.
    int close();

private:
    int fd_;
};

// Replaces files, each one atomically, and shares the cost of making them durable.
// stage() writes a file's new content to a spare file beside it; commit() makes all
// staged contents durable at once, puts each in place with one rename and syncs the
// folders. A crash before the commit leaves every file as it was; a crash during it
// leaves each file old or new, never torn.
//
// The spare of "Geld3.txt" is ".Geld3.txt.tmp-spare". Putting a file in place swaps
// it with its spare, so the old content's disk space is kept for the next save rather
// than freed and allocated again; a crash leaves at most that spare, which the next
// save of the file reuses. While one process stages files in a folder, others that
// try to fail at once rather than wait.
class FileReplacements {
public:
    FileReplacements() = default;
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;
    // Drops whatever was not committed: those files keep their old content.
    ~FileReplacements();

    // Staging a path again replaces its staged content. On failure the path is no
    // longer staged at all (its old file stays as it is).
    FileResult stage(const std::filesystem::path& path, std::string_view content);

    // The content staged for the path, if any.
    std::optional<std::string_view> staged(const std::filesystem::path& path) const;

    struct Failure {
        std::filesystem::path path;
        std::string error;
    };
    // Empty when every staged file is durably in place. The files of one folder share
    // one sync of their whole file system (which also writes out what other programs
    // have pending there); a lone file syncs only itself. A failed sync fails every
    // file of that folder, which then keep their old content. Nothing is staged
    // afterwards.
    std::vector<Failure> commit();

private:
    struct Staged {
        std::string name;     // the file's name in its folder
        std::string spare;    // its spare's name
        FileDescriptor file;  // the spare, open until the commit
        std::string content;
        long long length = 0;  // the spare's length in bytes
        bool swap = false;     // an old file is there to swap with
    };
    struct Folder {
        // Opened and locked before the first write into the folder, so that a sync
        // through it reports every write error since.
        FileDescriptor folder;
        std::map<std::filesystem::path, Staged> files;
    };
    static FileResult enter(const std::filesystem::path& name, const std::filesystem::path& path, Folder& folder);
    static FileResult openSpare(Folder& folder, const std::filesystem::path& path, Staged& staged);
    static int putInPlace(int folder, const Staged& staged);
    static void commit(const std::filesystem::path& name, Folder& folder, std::vector<Failure>& failures);
    static void drop(const Folder& folder, const Staged& staged);

    std::map<std::filesystem::path, Folder> folders_;
};

// One file replaced as above, its own content synced on its own.
FileResult replaceWholeFile(const std::filesystem::path& path, std::string_view content);

// True for the name of a spare file of a replacement (or a temporary file that an
// older version left behind); listings skip such names.
bool isReplacementLeftover(std::string_view fileName);

}  // namespace platform
