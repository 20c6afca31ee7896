#pragma once
// The platform's file seam: the few file operations the game needs, each
// reporting failure as a result with a readable message instead of throwing.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Outcome of a file operation; the message names the path and the system's reason.
struct FileResult {
    std::string error;  // empty on success
    // The system's error number when a call failed (no permission, an I/O error); 0
    // when the problem is what lies at the path (a folder, a pipe, a file too large).
    int errorNumber = 0;
    bool ok() const { return error.empty(); }
};

// No save file comes near this; anything larger is refused unread rather than
// loaded into memory (a huge sparse file would otherwise exhaust it).
inline constexpr std::size_t maxReadSize = std::size_t{1} << 20;
// The same for every other file the game reads whole (scenes, settings, language
// tables, scripts): far above any of them, far below what would exhaust memory.
inline constexpr std::size_t maxDataFileSize = std::size_t{64} << 20;

enum class PathState { absent, present, unknown };
struct PathCheck {
    PathState state = PathState::absent;
    std::string error;  // why the state is unknown (a folder on the way cannot be searched)
};

// Whether anything (file, folder, link) is at the path, telling "not there" apart
// from "cannot be looked at".
PathCheck checkPath(const std::filesystem::path& path);

// True when a file or a folder exists at the path; an unreadable path counts as absent.
bool pathExists(const std::filesystem::path& path);

// Creates the folder and every missing folder above it, each readable by its owner
// only (0700). The folders it made, outermost first, go to created when given.
FileResult createFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>* created = nullptr);

// Removes folders made by createFolders again, innermost first, where they are empty.
void removeFolders(const std::vector<std::filesystem::path>& created);

// Reads the whole file into content (left empty on failure). Only regular files up to
// maxReadSize are read; a pipe, device or folder is refused without waiting on it. A
// file another program keeps locked is read after two seconds without its lock.
FileResult readWholeFile(const std::filesystem::path& path, std::string& content);
// The same for data files the game ships (scenes, settings, language tables), up to
// maxDataFileSize: only a regular file is read, so a folder, a FIFO or a device in its
// place is refused at once instead of hanging or failing deep inside a parser. A
// kind of file that is far smaller by nature (a picture) sets its own limit.
FileResult readRegularFile(const std::filesystem::path& path, std::string& content,
                           std::size_t limit = maxDataFileSize);
// A file the user names to be read to its end (a script): a pipe is waited on and read
// like a regular file, a folder is refused; up to maxDataFileSize.
FileResult readToEnd(const std::filesystem::path& path, std::string& content);

// Moves what is at from to to, never replacing anything at to; the folders of both
// are synced so that the move survives a crash.
FileResult moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves what is at from (a file, a folder with everything in it), never deleting
// it, to "<folder>/<its name>.<UTC time, e.g. 20261224T101500Z>", with ".1", ".2",
// ... added when that exists, creating the folder (0700). The path it went to, or
// why it could not be moved.
// The folder of a data folder that keeps what a save could not use, as it was found.
inline constexpr std::string_view damagedFolderName = "damaged";

struct MovedAside {
    std::filesystem::path where;
    std::string error;  // empty when moved
};
MovedAside moveAside(const std::filesystem::path& from, const std::filesystem::path& folder);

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

// Replaces a set of files all together: after a crash at any moment, either every
// file has its new content or every file its old one (see file_replacements.cpp for
// how). stage() writes a file's new content into the spare beside it (".Geld3.txt.
// tmp-spare", mode 0600); commit() puts them all in place, each old content becoming
// the next spare. A spare is reused only while nothing else sees it: a file with
// another hard link (a backup), of another user or that cannot be written is never
// written to, only replaced, and whatever else sits at a spare's name is removed
// (a folder with something in it, at a spare's or the marker's name, is moved into
// the journal folder's damaged folder instead).
//
// The journal folder holds the commit marker of a commit of several files; it is
// the folder of the first staged file unless given. Files committed together must
// all lie right in it (one file alone may lie anywhere). While one process stages files
// in a folder, others that try wait for it (see folder_locks.h), and fail once the
// bound has passed; the first one to enter a journal folder finishes or drops what
// a crashed commit left there.
class FileReplacements {
public:
    explicit FileReplacements(std::filesystem::path journalFolder = {});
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
    // Empty when every staged file is durably in place. When a file cannot be put in
    // place (its new content vanished, a folder took its place, the disk cannot sync),
    // none is: every file keeps its old content and the failures name the cause.
    // Nothing is staged afterwards.
    std::vector<Failure> commit();

private:
    struct Staged {
        std::string name;       // the file's name in its folder
        std::string spareName;  // its spare's name
        FileDescriptor file;    // the spare, open until the commit
        std::string content;
        long long length = 0;  // the spare's length in bytes
        bool swap = false;     // an old file is there to swap with
    };
    struct Folder {
        FileDescriptor folder;  // opened (and locked, unless it is the journal folder) on entry
        std::map<std::filesystem::path, Staged> files;
    };
    FileResult enterJournal(const std::filesystem::path& path);
    FileResult enter(const std::filesystem::path& name, const std::filesystem::path& path, Folder& folder);
    static FileResult openSpare(int folder, const std::filesystem::path& path, Staged& staged,
                                const std::filesystem::path& damaged);
    static int putInPlace(int folder, const Staged& staged);
    std::vector<Failure> checkStaged() const;
    FileResult syncAll() const;
    void dropAll();

    std::filesystem::path journalFolder_;
    FileDescriptor journal_;  // the journal folder, locked from the first stage to the end
    std::map<std::filesystem::path, Folder> folders_;
};

// One file replaced as above, its own content synced on its own.
FileResult replaceWholeFile(const std::filesystem::path& path, std::string_view content);

// True for the name of a spare or commit marker (or a temporary file that an
// older version left behind); listings skip such names.
bool isReplacementLeftover(std::string_view fileName);

// Finishes or drops the commit a crashed process left in the journal folder, once
// no other process is saving or reading there (waiting up to the folder lock's
// bound). The result says what was done (empty when nothing was left), or why
// recovery failed.
struct Recovery {
    std::string done;   // e.g. "completed an interrupted save of 69 files"
    std::string error;  // why the folder could not be recovered
};
Recovery recoverInterruptedCommit(const std::filesystem::path& journalFolder);

// For crash tests: called before every change a stage or commit makes on disk, so a
// test can end the process (_exit) at any of them. Null when not testing.
void setFileChangeHook(std::function<void()> hook);

}  // namespace platform
