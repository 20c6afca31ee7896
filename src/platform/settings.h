#pragma once
// Game settings (identifiers issued by outside services, links, the save
// password) live in assets/settings.json, never in code.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace platform {

class Settings {
public:
    // Reads a flat JSON object of text values; returns an error message or nothing.
    std::optional<std::string> loadFile(const std::filesystem::path& file);
    void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    std::optional<std::string> text(const std::string& key) const;
    // The value, or the fallback when the setting is absent.
    std::string textOr(const std::string& key, std::string fallback) const;

private:
    std::map<std::string, std::string> values_;
};

// The process's settings, filled by the front end at start.
Settings& settings();

// Folder holding scenes, language tables, settings and pictures: the installed
// data folder beside the binary (../share/games/pfand), else the source tree's.
std::filesystem::path assetsDir();
void setAssetsDir(std::filesystem::path dir);

// The application's private persistent data folder (save files).
std::filesystem::path dataDir();
void setDataDir(std::filesystem::path dir);

}  // namespace platform
