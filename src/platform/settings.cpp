/*
 * Keeps a process-wide table of text settings and the two folders the program works from. loadFile
 * merges a flat JSON object into the table, and text and textOr look keys up in it. Each folder
 * sits in a function-local static that gets its default on first use and can be replaced later.
 * The getters return copies, so a path taken before a set call still names the old folder.
 */
#include "platform/settings.h"

#include <cstdlib>

#include "platform/json_text.h"

namespace platform {

std::optional<std::string> Settings::loadFile(const std::filesystem::path& file) {
    std::string problem;
    auto doc = readJsonFile(file, problem);
    if (!doc) return "cannot read settings: " + problem;
    if (!doc->is_object()) return file.string() + ": not a JSON object";
    for (const auto& [key, value] : doc->items()) {
        if (!value.is_string()) return file.string() + ": setting \"" + key + "\" is not a text";
        // Entries go in one by one: loading a second file overrides the keys they share and keeps
        // the others, and an error at one key leaves those stored before it in place.
        values_[key] = value.get<std::string>();
    }
    return std::nullopt;
}

std::optional<std::string> Settings::text(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::textOr(const std::string& key, std::string fallback) const {
    auto value = text(key);
    return value ? *value : std::move(fallback);
}

Settings& settings() {
    static Settings instance;
    return instance;
}

namespace {
// An installed game keeps its data in ../share/games/pfand from its binary's folder
// (/usr/games/pfand reads /usr/share/games/pfand), wherever the prefix is; a game
// run from the build tree reads the source tree's assets.
std::filesystem::path defaultAssetsDir() {
    std::error_code error;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto installed = (binary.parent_path() / ".." / "share" / "games" / "pfand").lexically_normal();
        // The settings file is the sign of an installed game; the error_code overload makes a
        // missing folder count as "no" instead of throwing.
        if (std::filesystem::is_regular_file(installed / "settings.json", error)) return installed;
    }
    return PFAND_DEFAULT_ASSETS_DIR;
}

std::filesystem::path& assetsDirValue() {
    static std::filesystem::path dir = defaultAssetsDir();
    return dir;
}

std::filesystem::path defaultDataDir() {
    // An empty variable counts as unset; otherwise the path would become the relative "pfand" and
    // depend on the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "pfand";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "pfand";
    return std::filesystem::current_path() / "pfand-data";
}

std::filesystem::path& dataDirValue() {
    static std::filesystem::path dir = defaultDataDir();
    return dir;
}
}  // namespace

std::filesystem::path assetsDir() { return assetsDirValue(); }
void setAssetsDir(std::filesystem::path dir) { assetsDirValue() = std::move(dir); }
std::filesystem::path dataDir() { return dataDirValue(); }
void setDataDir(std::filesystem::path dir) { dataDirValue() = std::move(dir); }

}  // namespace platform
