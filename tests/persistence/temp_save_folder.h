#pragma once
// A fresh data folder for one test, removed again when the test ends. It also
// puts the save store in the game's state: encoding on, password from the settings.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "persistence/SaveStore.h"
#include "platform/settings.h"

class TempSaveFolder {
public:
    TempSaveFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pfand-save-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        platform::setDataDir(path_);
        platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
        SaveStore::setEncoding(true);
        SaveStore::setPassword(std::nullopt);
    }
    ~TempSaveFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempSaveFolder(const TempSaveFolder&) = delete;
    TempSaveFolder& operator=(const TempSaveFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
