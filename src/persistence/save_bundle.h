#pragma once
// The whole-save bundle: the game's whole saved state in one document, for
// backups, export and import, and the cloud save. It is written and read here
// only, by walking the key table, so it always holds every key the game saves.
//
// Format (version 1), UTF-8 JSON, ASCII only, one key a line:
//
//   {"format":"pfand-save","version":1,"game":"0.1","saved":"2026-03-01T10:15:00Z","keys":[
//   {"key":"erst.txt","type":"bool","value":true},
//   {"key":"Sprache.txt","type":"int","value":1},
//   ...
//   {"key":"Lautstaercke","type":"float","value":0.25}
//   ],
//   "checksum":"sha256:<64 lower-case hex digits>"}
//
// - "format" is always "pfand-save"; "version" the bundle format's version (a
//   reader refuses a newer one); "game" the version of the game that wrote it;
//   "saved" the UTC time it was taken.
// - "keys" lists every key of the key table in save order, each with its type
//   (bool, int = 32-bit, long = 64-bit, float = 32-bit, text) and its value in
//   the JSON form of its save file (a float is rounded to 7 significant digits;
//   a missing text is null). A bundle of an older game may lack keys added since
//   the first release; they read as a new game has them.
// - "checksum" is the last member: the SHA-256 of every byte of the document
//   before the text "checksum" of that member. The closing brace ends the
//   document; one line break may follow it, nothing else (no byte-order mark
//   before it either). Keep a bundle byte for byte: re-formatting breaks it.
// - A bundle is at most kMaxBundleSize bytes.
//
//   auto text = persistence::writeBundle(persistence::takeSnapshot(), now);
//   auto read = persistence::readBundle(*text.text);
//   if (!read.bundle) report(read.problem);  // names what is wrong; nothing was changed
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/save_keys.h"

namespace persistence {

inline constexpr int kBundleVersion = 1;
inline constexpr std::string_view kBundleFormat = "pfand-save";
// Far above a whole save (about 4 KB), far below what would strain memory.
inline constexpr std::size_t kMaxBundleSize = std::size_t{1} << 20;

struct SaveBundle {
    std::string gameVersion;
    std::int64_t savedAt = 0;  // seconds since 1970, UTC
    // One value per row of savedKeys(), in table order.
    std::vector<SavedValue> values;

    // The value of a key of the table, or null when the game has no such key.
    const SavedValue* value(std::string_view key) const;
    // The player's level and cash, for lists of bundles.
    std::int32_t level() const;
    std::int64_t cash() const;
};

struct BundleText {
    std::optional<std::string> text;
    std::string problem;  // why no bundle could be written
};

// The bundle of the values (one per row of the key table, in table order),
// taken at savedAt. Refuses values a reader would refuse (a float that is not
// a finite number, a wrong count).
BundleText writeBundle(const std::vector<SavedValue>& values, std::int64_t savedAt);

// What kind of fault made a bundle unreadable, for a message in the player's language.
enum class BundleFault {
    none,
    unreadable,  // the file is not there or cannot be read
    notABundle,  // some other file, or far too large to be one
    newer,       // of a bundle version newer than this game reads
    damaged,     // cut short, changed (the checksum), or its frame is broken
    invalid,     // a key this game does not have, or of a wrong type or range, or missing
};

struct BundleRead {
    std::optional<SaveBundle> bundle;
    std::string problem;  // what is wrong with it, when bundle is empty
    BundleFault fault = BundleFault::none;
    std::string key;  // the key at fault, for an invalid bundle
};

// Checks everything (size, format, version, checksum, every key's name, type
// and range) and gives the bundle only when all of it is right.
BundleRead readBundle(std::string_view text);
// The same for a file: only a regular file of up to kMaxBundleSize is read.
BundleRead readBundleFile(const std::filesystem::path& file);

// "2026-03-01T10:15:00Z" and back (nothing when the text is not such a time).
std::string utcTimeText(std::int64_t seconds);
std::optional<std::int64_t> parseUtcTime(std::string_view text);

// The game's version, as bundles record it.
std::string_view gameVersion();

}  // namespace persistence
