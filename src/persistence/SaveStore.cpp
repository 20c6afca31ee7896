#include "persistence/SaveStore.h"

#include <map>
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

std::string quotedKey(std::string_view key) {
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
    platform::FileReplacements files;
    std::map<std::filesystem::path, std::string> keys;  // each staged file's key, for messages
};

OpenBatches& openBatches() {
    static OpenBatches batches;
    return batches;
}

// The content saved under the path in the open batch, if any.
std::optional<std::string_view> stagedContent(const std::filesystem::path& path) {
    return openBatches().count > 0 ? openBatches().files.staged(path) : std::nullopt;
}

constexpr std::string_view missingPassword = "the save password setting is missing";

void reportUnsaved(const std::string& keys, std::size_t count, const std::string& reason) {
    platform::log::error("SaveStore: cannot save " + std::string(count == 1 ? "key " : "keys ") + keys + ": " + reason);
}

bool saveJson(std::string_view key, const std::string& json) {
    requireKey(key);
    const auto format = currentFormat();
    if (!format) {
        reportUnsaved(quotedKey(key), 1, std::string(missingPassword));
        return false;
    }
    const auto path = SaveStore::pathOf(key);
    auto& batches = openBatches();
    platform::FileResult written;
    if (batches.count > 0) {
        batches.keys[path] = std::string(key);
        written = persistence::stageSaveFile(path, json, *format, batches.files);
    } else {
        written = persistence::writeSaveFile(path, json, *format);
    }
    if (!written.ok()) {
        reportUnsaved(quotedKey(key), 1, written.error);
        return false;
    }
    return true;
}

// Puts the batch's files in place: one error line per distinct reason, naming its keys.
bool commitBatch(OpenBatches& batches) {
    const auto failures = batches.files.commit();
    std::map<std::string, std::pair<std::string, std::size_t>> keysByReason;
    for (const auto& failure : failures) {
        auto& [keys, count] = keysByReason[failure.error];
        keys += (count++ == 0 ? "" : ", ") + quotedKey(batches.keys[failure.path]);
    }
    for (const auto& [reason, keys] : keysByReason) reportUnsaved(keys.first, keys.second, reason);
    batches.keys.clear();
    return failures.empty();
}

void warnDefault(std::string_view key, std::string_view why) {
    platform::log::warning("SaveStore: key " + quotedKey(key) + " " + std::string(why) + "; using the default value");
}

}  // namespace

bool SaveStore::Exists(std::string_view key) {
    requireKey(key);
    const auto path = pathOf(key);
    return platform::pathExists(path) || stagedContent(path);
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
    const auto staged = stagedContent(path);
    if (!staged && !platform::pathExists(path)) {
        warnDefault(key, "does not exist");
        return T{};
    }
    const auto format = currentFormat();
    if (!format) {
        warnDefault(key, "cannot be read: " + std::string(missingPassword));
        return T{};
    }
    const auto file = staged ? persistence::decodeSaveContent(*staged, *format) : persistence::readSaveFile(path, *format);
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

SaveStore::Batch::~Batch() { commit(); }

bool SaveStore::Batch::commit() {
    if (!open_) return saved_;
    open_ = false;
    auto& batches = openBatches();
    if (--batches.count == 0) saved_ = commitBatch(batches);
    return saved_;
}

std::filesystem::path SaveStore::pathOf(std::string_view key) {
    // operator/ keeps a rooted key whole, which is the rule for absolute keys.
    return platform::dataDir() / std::filesystem::path(key);
}
