#include "persistence/SaveStore.h"

#include <set>
#include <stdexcept>

#include "persistence/json_reader.h"
#include "persistence/json_writer.h"
#include "persistence/save_file_io.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace {

bool& encodingSwitch() {
    static bool on = false;
    return on;
}

std::optional<std::string>& passwordOverride() {
    static std::optional<std::string> password;
    return password;
}

void requireKey(std::string_view key) {
    if (key.empty()) throw std::invalid_argument("SaveStore: a key must not be empty");
}

std::string quoted(std::string_view key) {
    std::string text(1, '"');
    text.append(key).push_back('"');
    return text;
}

// The form and password in force; nothing when encoding is on but no password is set.
std::optional<persistence::SaveFormat> currentFormat() {
    if (!encodingSwitch()) return persistence::SaveFormat{false, {}};
    auto password = passwordOverride() ? passwordOverride() : platform::settings().text("save_password");
    if (!password) return std::nullopt;
    return persistence::SaveFormat{true, std::move(*password)};
}

struct OpenBatches {
    int count = 0;
    std::set<std::filesystem::path> foldersToSync;
};

OpenBatches& openBatches() {
    static OpenBatches batches;
    return batches;
}

constexpr std::string_view missingPassword = "the save password setting is missing";

bool saveJson(std::string_view key, const std::string& json) {
    requireKey(key);
    const auto format = currentFormat();
    if (!format) {
        platform::log::error("SaveStore: cannot save key " + quoted(key) + ": " + std::string(missingPassword));
        return false;
    }
    const auto path = SaveStore::pathOf(key);
    auto& batches = openBatches();
    const auto folderSync = batches.count > 0 ? platform::FolderSync::deferred : platform::FolderSync::now;
    const auto written = persistence::writeSaveFile(path, json, *format, folderSync);
    if (written.ok() && folderSync == platform::FolderSync::deferred) {
        const auto folder = path.parent_path();
        batches.foldersToSync.insert(folder.empty() ? std::filesystem::path(".") : folder);
    }
    if (!written.ok()) {
        platform::log::error("SaveStore: cannot save key " + quoted(key) + ": " + written.error);
        return false;
    }
    return true;
}

void warnDefault(std::string_view key, std::string_view why) {
    platform::log::warning("SaveStore: key " + quoted(key) + " " + std::string(why) + "; using the default value");
}

}  // namespace

bool SaveStore::Exists(std::string_view key) {
    requireKey(key);
    return platform::pathExists(pathOf(key));
}

bool SaveStore::Save(std::string_view key, bool value) { return saveJson(key, persistence::jsonOf(value)); }
bool SaveStore::Save(std::string_view key, std::int32_t value) { return saveJson(key, persistence::jsonOf(value)); }
bool SaveStore::Save(std::string_view key, std::int64_t value) { return saveJson(key, persistence::jsonOf(value)); }
bool SaveStore::Save(std::string_view key, float value) { return saveJson(key, persistence::jsonOf(value)); }
bool SaveStore::Save(std::string_view key, const Text& value) { return saveJson(key, persistence::jsonOf(value)); }

template <SaveValue T>
T SaveStore::Load(std::string_view key) {
    requireKey(key);
    const auto path = pathOf(key);
    if (!platform::pathExists(path)) {
        warnDefault(key, "does not exist");
        return T{};
    }
    const auto format = currentFormat();
    if (!format) {
        warnDefault(key, "cannot be read: " + std::string(missingPassword));
        return T{};
    }
    const auto file = persistence::readSaveFile(path, *format);
    if (!file.json) {
        warnDefault(key, "cannot be read: " + file.reason);
        return T{};
    }
    auto read = persistence::readJsonAs<T>(*file.json);
    using Outcome = typename persistence::JsonRead<T>::Outcome;
    if (read.outcome == Outcome::invalid) warnDefault(key, "does not hold valid JSON: " + read.error);
    return read.outcome == Outcome::value ? std::move(read.value) : T{};
}

template bool SaveStore::Load<bool>(std::string_view);
template std::int32_t SaveStore::Load<std::int32_t>(std::string_view);
template std::int64_t SaveStore::Load<std::int64_t>(std::string_view);
template float SaveStore::Load<float>(std::string_view);
template SaveStore::Text SaveStore::Load<SaveStore::Text>(std::string_view);

void SaveStore::setEncoding(bool on) { encodingSwitch() = on; }
bool SaveStore::encoding() { return encodingSwitch(); }
void SaveStore::setPassword(std::optional<std::string> password) { passwordOverride() = std::move(password); }

SaveStore::Batch::Batch() { ++openBatches().count; }

SaveStore::Batch::~Batch() {
    auto& batches = openBatches();
    if (--batches.count > 0) return;
    for (const auto& folder : batches.foldersToSync) {
        if (auto synced = platform::syncFolder(folder); !synced.ok())
            platform::log::error("SaveStore: saved keys may not survive a crash: " + synced.error);
    }
    batches.foldersToSync.clear();
}

std::filesystem::path SaveStore::pathOf(std::string_view key) {
    // operator/ keeps a rooted key whole, which is the rule for absolute keys.
    return platform::dataDir() / std::filesystem::path(key);
}
