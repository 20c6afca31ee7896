#pragma once
// A fresh data folder for one test, removed again when the test ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings.h"

class TempDataFolder {
public:
    TempDataFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pfand-data-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        platform::setDataDir(path_);
    }
    ~TempDataFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Names of the files in folder (relative to the data folder) that start with prefix.
    std::vector<std::string> filesStartingWith(const std::filesystem::path& folder, const std::string& prefix) const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_ / folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        return names;
    }

private:
    std::filesystem::path path_;
};
