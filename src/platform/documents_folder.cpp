/*
 * Works the folder out anew on each call from the environment, the password database and the
 * user's folder list. The home folder is settled first, because a listed entry may be relative to
 * it and the fallbacks build on it. A list that is missing or has no usable entry gives an empty
 * path, which isFolder rejects, so the search moves on.
 */
#include "platform/documents_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace platform {

namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return std::filesystem::current_path();
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no folder instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// XDG_DOCUMENTS_DIR="$HOME/Dokumente" from the user's folder list; nothing when absent.
std::filesystem::path listedDocuments(const std::filesystem::path& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path folder = config && *config ? std::filesystem::path(config) : home / ".config";
    std::string content;
    if (!readRegularFile(folder / "user-dirs.dirs", content).ok()) return {};
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        constexpr std::string_view name = "XDG_DOCUMENTS_DIR=\"";
        if (!line.starts_with(name) || !line.ends_with('"')) continue;
        std::string value = line.substr(name.size(), line.size() - name.size() - 1);
        // For "$HOME/Dokumente" the rest is "/Dokumente"; its leading slash must go, since
        // appending an absolute path would replace home.
        if (value.starts_with("$HOME")) return home / std::filesystem::path(value.substr(5)).relative_path();
        if (value.starts_with('/')) return value;
    }
    return {};
}

}  // namespace

std::filesystem::path documentsFolder() {
    const auto home = homeFolder();
    if (const auto listed = listedDocuments(home); isFolder(listed)) return listed;
    if (isFolder(home / "Documents")) return home / "Documents";
    return home;
}

}  // namespace platform
