#pragma once
// Reads the saved keys on every core at once: each key's file needs its own
// key derivation, so a start load is as slow as the slowest core's share.
// Only the reading runs in parallel; the caller applies the results in table
// order on the main thread, so warnings and side effects keep that order.
#include <string>
#include <vector>

#include "persistence/SaveStore.h"
#include "persistence/save_keys.h"

namespace persistence {

struct LoadedKey {
    SavedValue value;  // the type's default unless loaded
    LoadStatus status = LoadStatus::missing;
    std::string problem;  // why a damaged key could not be read
};

// One key read by its row's type.
LoadedKey readSavedKey(const SavedKey& row);

// One result per row of the key table; the first-start marker's row is not read.
// Runs on up to std::thread::hardware_concurrency() threads; no batch may be open.
// Holds the data folder's lock shared meanwhile, so the keys are all of one save.
std::vector<LoadedKey> readSavedKeys();

}  // namespace persistence
