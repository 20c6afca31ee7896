#pragma once
// The two locks of a data folder, so that two programs never mix their saves.
//
// The owner lock (the file ".pfand-owner.lock" in the folder): one program owns
// the folder at a time. The game holds it for its whole run; the save tool while
// it writes. A second game finds it taken and ends without touching the folder.
//
//   platform::FolderOwnership owner;
//   if (owner.take(platform::dataDir(), platform::FolderOwnership::Wait::no) ==
//       platform::FolderOwnership::Outcome::busy) ...  // platform::alreadyRunning(folder)
//
// The commit lock (a lock on the folder itself): a commit of FileReplacements
// holds it exclusively from its first staged file to its end; a reader of many
// files holds it shared (FolderReading), so that no commit puts its files in
// place between two of the reads. Both wait for each other, up to a bound that
// only a hung program reaches.
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/files.h"

namespace platform {

inline constexpr std::string_view ownerLockName = ".pfand-owner.lock";

// What a second program is told while the folder has its owner.
std::string alreadyRunning(const std::filesystem::path& folder);

class FolderOwnership {
public:
    enum class Wait { no, yes };
    enum class Outcome {
        owned,        // this object holds the owner lock
        busy,         // another program owns the folder (only with Wait::no)
        unavailable,  // no lock can be had (a read-only folder, one that cannot be made): problem() says why
    };

    // Creates the folder (0700) and its lock file when missing, then takes the lock;
    // with Wait::yes waits for as long as another program owns the folder.
    Outcome take(const std::filesystem::path& folder, Wait wait);
    // Why the last take() found no lock to take.
    const std::string& problem() const { return problem_; }
    bool owned() const { return lock_.valid(); }
    void release() { lock_.close(); }

private:
    FileDescriptor lock_;
    std::string problem_;
};

// Holds the folder's commit lock shared for as long as it lives. A folder that
// does not exist, or a commit lock that stays taken past the bound, leaves it
// without the lock (result() says why): reading goes on all the same.
class FolderReading {
public:
    explicit FolderReading(const std::filesystem::path& folder);
    const FileResult& result() const { return result_; }

private:
    FileDescriptor folder_;
    FileResult result_;
};

// flock() on fd that waits for another holder up to the bound: 0, or the error
// (EWOULDBLOCK once the bound has passed).
int lockWithinBound(int fd, int operation);

// How long a commit or a reader waits for the commit lock; 30 s unless a test sets it.
std::chrono::milliseconds folderLockBound();
void setFolderLockBound(std::chrono::milliseconds bound);

}  // namespace platform
