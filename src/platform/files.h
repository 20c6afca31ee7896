#pragma once
// The platform's file seam: the few file operations the game needs, each
// reporting failure as a result with a readable message instead of throwing.
#include <filesystem>
#include <string>
#include <string_view>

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

// Whether replaceWholeFile also makes the rename itself durable at once. The file's
// content is always on disk before the rename, so a crash never leaves a torn file;
// a deferred folder sync only means a crash may bring back the previous content
// until syncFolder runs.
enum class FolderSync { now, deferred };

// Replaces the file's whole content atomically: writes a temporary file in the same
// folder, flushes and syncs it, renames it over the old file and syncs the folder.
// On failure the old file is left as it was and no temporary file remains.
FileResult replaceWholeFile(const std::filesystem::path& path, std::string_view content,
                            FolderSync folderSync = FolderSync::now);

// Makes renames inside the folder durable.
FileResult syncFolder(const std::filesystem::path& folder);

// True for the name of a temporary file that replaceWholeFile left behind when the
// process died between writing and renaming; listings skip such names.
bool isReplacementLeftover(std::string_view fileName);

}  // namespace platform
