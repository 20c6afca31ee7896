#pragma once
// A fresh data folder for one test, removed again when the test ends. It also
// puts the save store in the game's state: encoding on, password from the settings.
#include <filesystem>

#include "persistence/SaveStore.h"
#include "platform/settings.h"
#include "support/temp_data_folder.h"

class TempSaveFolder : public TempDataFolder {
public:
    TempSaveFolder() {
        platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
        SaveStore::setEncoding(true);
        SaveStore::setPassword(std::nullopt);
    }
};
