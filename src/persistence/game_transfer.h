#pragma once
// Replacing the saved game by a bundle (a restore or an import), all or
// nothing: the game there now is kept as a backup first, then every key of the
// bundle goes into the save store in one batch, so that after a crash at any
// moment the folder holds one whole game, the old or the new. The game and the
// save tool both replace through here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "persistence/save_bundle.h"

namespace persistence {

// Saves the values (one per key of the table) in one batch of the save store.
// The problem (the store's own words), or nothing when every key is in place.
std::optional<std::string> storeValues(const std::vector<SavedValue>& values);

// The game in the data folder, as the next start would load it.
struct SavedGame {
    bool found = false;                // some key of the table is saved
    std::vector<SavedValue> values;    // one per key; the first-start marker true
    std::vector<std::string> unreadable;  // keys whose files could not be read: "KEY: why"
};
// Reads through the save store (no batch may be open).
SavedGame savedGameOnDisk();

struct Replacement {
    bool done = false;
    std::optional<std::string> keptAs;  // the backup of the game it replaced
    std::string problem;                // why nothing was changed
};

// Keeps current (the game being replaced; none when there is nothing to keep)
// as a backup taken at now, then stores the bundle's values, its time of the
// last save set to now (so that no time away is paid for). When the backup
// cannot be written nothing is replaced.
Replacement replaceSavedGame(const SaveBundle& bundle, const std::vector<SavedValue>* current, std::int64_t now);

}  // namespace persistence
