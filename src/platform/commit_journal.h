#pragma once
// The commit marker of FileReplacements: which files a commit of several puts in
// place, and what each new content is, so that the first process after a crash can
// tell a commit that had begun its renames (finish it) from one that had not (drop it).
// Internal to the file seam.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform::journal {

inline constexpr std::string_view markerName = ".save-batch.tmp-commit";
inline constexpr std::string_view spareSuffix = ".tmp-spare";

// ".Geld3.txt.tmp-spare" for "Geld3.txt": where its new content is staged, and where
// its old content is kept for reuse once the new one is in place.
std::string spareNameOf(std::string_view name);

struct Entry {
    std::filesystem::path path;  // the file to replace
    std::uint64_t hash = 0;      // of its new content
    std::size_t length = 0;      // of its new content
};

// A fingerprint that tells a complete new content from a lost or torn write.
std::uint64_t contentHash(std::string_view content);

// Every entry is a file right in the journal folder (FileReplacements commits no
// other together), written by its name alone, so that the marker stays valid when
// the folder is reached by another path.
std::string format(const std::vector<Entry>& entries);

struct Marker {
    std::vector<Entry> entries;        // files right in the journal folder
    std::vector<std::string> refused;  // entries naming anything else ("../x", "/x", "a/b"), as written
};

// Nothing when the text is not a whole marker (a write cut short by the crash).
// An entry that is not a plain file name is refused, never followed: a marker
// that was damaged or planted must not rename or remove anything outside.
std::optional<Marker> parse(std::string_view text, const std::filesystem::path& journalFolder);

// Recovery with the journal folder open and locked by the caller.
Recovery recoverLocked(int journalFolder, const std::filesystem::path& journalPath);

// Calls the test hook, if one is set.
void beforeChange();

}  // namespace platform::journal
