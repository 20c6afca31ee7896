/*
 * Turns a key and a value into JSON, encodes it in the form in force and puts it in the key's
 * file; loading goes the same way back. Saving has two halves: Encode yields an Encoded, and
 * saveEncoded writes it at once or, while a batch is open, stages it. The encoding switch, the
 * password and the open batch are process-wide state, so the encoding must be chosen before the
 * first save or load. Loads look at staged content before the disk, and commitBatch runs when the
 * last nested Batch closes.
 */
#include "persistence/SaveStore.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "persistence/json_reader.h"
#include "persistence/json_writer.h"
#include "persistence/save_folder_recovery.h"
#include "persistence/save_file_io.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace {

bool& encodingSwitch() {
    static bool on = false;
    return on;
}

// An empty optional means no override, and currentFormat then falls back to the setting;
// setPassword(std::nullopt) returns to that state.
std::optional<std::string>& passwordOverride() {
    static std::optional<std::string> password;
    return password;
}

// An empty key would make pathOf give the data folder itself, so it is stopped before any path is
// built from it.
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

// State shared by all nested Batch objects. The files object exists from the first Batch's
// constructor until commitBatch takes it, so saveEncoded may dereference it whenever count is
// above 0.
struct OpenBatches {
    int count = 0;
    std::unique_ptr<platform::FileReplacements> files;
    std::map<std::filesystem::path, std::string> keys;  // each staged file's key, for messages
    std::vector<std::string> failedKeys;                // keys whose Save failed while open
};

OpenBatches& openBatches() {
    static OpenBatches batches;
    return batches;
}

// The content saved under the path in the open batch, if any.
std::optional<std::string_view> stagedContent(const std::filesystem::path& path) {
    const auto& batches = openBatches();
    return batches.count > 0 && batches.files ? batches.files->staged(path) : std::nullopt;
}

constexpr std::string_view missingPassword = "the save password setting is missing";

void reportUnsaved(const std::string& keys, std::size_t count, const std::string& reason) {
    platform::log::error("SaveStore: cannot save " + std::string(count == 1 ? "key " : "keys ") + keys + ": " + reason);
}

// A failure travels in the Encoded instead of being logged here; saveEncoded reports it, so a
// value that is encoded but never saved leaves no error line.
SaveStore::Encoded encodeJson(std::string_view key, const std::string& json) {
    requireKey(key);
    const auto format = currentFormat();
    if (!format) return {std::string(key), std::nullopt, std::string(missingPassword)};
    auto encoded = persistence::encodeSaveContent(json, *format);
    return {std::string(key), std::move(encoded.content), std::move(encoded.error)};
}

bool saveEncoded(const SaveStore::Encoded& encoded) {
    const std::string_view key = encoded.key;
    requireKey(key);
    // Comes before any write: a leftover batch finished later would put its older value over this
    // one.
    persistence::recoverSaveFolderOnce();
    auto& batches = openBatches();
    platform::FileResult written;
    if (!encoded.content) {
        written.error = encoded.error;
    } else {
        const auto path = SaveStore::pathOf(key);
        if (batches.count > 0) {
            batches.keys[path] = std::string(key);
            written = persistence::stageSaveContent(path, *encoded.content, *batches.files);
        } else {
            written = persistence::writeSaveContent(path, *encoded.content);
        }
    }
    if (!written.ok()) {
        reportUnsaved(quotedKey(key), 1, written.error);
        // One failed key is enough for commitBatch to drop the whole batch, even when the caller
        // ignores the false returned here.
        if (batches.count > 0) batches.failedKeys.push_back(quotedKey(key));
        return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

// Puts the batch's files in place: one error line per distinct reason, naming its keys.
// A batch in which a Save failed puts nothing in place, so that its keys never mix
// values from two saves.
bool commitBatch(OpenBatches& batches) {
    // The members are moved out and the shared state is reset before anything is put in place or
    // logged, so a batch opened afterwards starts with no keys or failures of this one.
    auto files = std::move(batches.files);
    auto keys = std::move(batches.keys);
    auto failedKeys = std::move(batches.failedKeys);
    batches = OpenBatches{};
    if (!failedKeys.empty()) {
        files.reset();  // drops every staged file
        platform::log::error("SaveStore: nothing of this save was written, every key keeps its previous value: " +
                             std::string(failedKeys.size() == 1 ? "key " : "keys ") + joined(failedKeys) +
                             " could not be saved");
        return false;
    }
    const auto failures = files->commit();
    // Keys that fail for the same reason share a line: if A and B both fail with reason R, the log
    // says cannot save keys "A", "B": R.
    std::map<std::string, std::vector<std::string>> keysByReason;
    for (const auto& failure : failures) keysByReason[failure.error].push_back(quotedKey(keys[failure.path]));
    for (const auto& [reason, named] : keysByReason) reportUnsaved(joined(named), named.size(), reason);
    return failures.empty();
}

void warnDefault(std::string_view key, std::string_view why) {
    platform::log::warning("SaveStore: key " + quotedKey(key) + " " + std::string(why) + "; using the default value");
}

}  // namespace

bool SaveStore::Exists(std::string_view key) {
    requireKey(key);
    persistence::recoverSaveFolderOnce();
    const auto path = pathOf(key);
    return stagedContent(path) || platform::pathExists(path);
}

bool SaveStore::Save(std::string_view key, bool value) { return Save(Encode(key, value)); }
bool SaveStore::Save(std::string_view key, std::int32_t value) { return Save(Encode(key, value)); }
bool SaveStore::Save(std::string_view key, std::int64_t value) { return Save(Encode(key, value)); }
bool SaveStore::Save(std::string_view key, float value) { return Save(Encode(key, value)); }
bool SaveStore::Save(std::string_view key, const Text& value) { return Save(Encode(key, value)); }

template <SaveValue T>
SaveStore::Encoded SaveStore::Encode(std::string_view key, const T& value) {
    return encodeJson(key, persistence::jsonOf(value));
}

bool SaveStore::Save(const Encoded& encoded) { return saveEncoded(encoded); }

// The template bodies live in this file and the header declares these instantiations extern, so a
// new value type needs its lines in both places, besides SaveValue, or its callers will not link.
template SaveStore::Encoded SaveStore::Encode<bool>(std::string_view, const bool&);
template SaveStore::Encoded SaveStore::Encode<std::int32_t>(std::string_view, const std::int32_t&);
template SaveStore::Encoded SaveStore::Encode<std::int64_t>(std::string_view, const std::int64_t&);
template SaveStore::Encoded SaveStore::Encode<float>(std::string_view, const float&);
template SaveStore::Encoded SaveStore::Encode<SaveStore::Text>(std::string_view, const SaveStore::Text&);

// The checks run from the outside in, so that the status tells the causes apart: absent path, path
// that cannot be examined, no password, failed read or decode, then bad JSON. Staged content skips
// the disk checks, because its key may have no file yet.
template <SaveValue T>
LoadResult<T> SaveStore::TryLoad(std::string_view key) {
    requireKey(key);
    persistence::recoverSaveFolderOnce();
    const auto path = pathOf(key);
    const auto staged = stagedContent(path);
    if (!staged) {
        const auto check = platform::checkPath(path);
        if (check.state == platform::PathState::absent) return {T{}, LoadStatus::missing, "does not exist"};
        if (check.state == platform::PathState::unknown)
            return {T{}, LoadStatus::unreadable, "cannot be read: " + check.error};
    }
    const auto format = currentFormat();
    if (!format) return {T{}, LoadStatus::unreadable, "cannot be read: " + std::string(missingPassword)};
    const auto file = staged ? persistence::decodeSaveContent(*staged, *format) : persistence::readSaveFile(path, *format);
    // A nonzero errorNumber means that reading itself failed, so the content may be whole and the
    // status is unreadable; with 0 the status is damaged.
    if (!file.json)
        return {T{}, file.errorNumber != 0 ? LoadStatus::unreadable : LoadStatus::damaged, "cannot be read: " + file.reason};
    auto read = persistence::readJsonAs<T>(*file.json);
    using Outcome = typename persistence::JsonRead<T>::Outcome;
    if (read.outcome == Outcome::invalid) return {T{}, LoadStatus::damaged, "does not hold valid JSON: " + read.error};
    // JSON of another type is neither invalid nor a value: a file holding true, loaded as
    // std::int32_t, gives the status loaded with 0.
    return {read.outcome == Outcome::value ? std::move(read.value) : T{}, LoadStatus::loaded, {}};
}

template <SaveValue T>
T SaveStore::Load(std::string_view key) {
    auto result = TryLoad<T>(key);
    if (result.status != LoadStatus::loaded) warnDefault(key, result.problem);
    return std::move(result.value);
}

template bool SaveStore::Load<bool>(std::string_view);
template std::int32_t SaveStore::Load<std::int32_t>(std::string_view);
template std::int64_t SaveStore::Load<std::int64_t>(std::string_view);
template float SaveStore::Load<float>(std::string_view);
template SaveStore::Text SaveStore::Load<SaveStore::Text>(std::string_view);
template LoadResult<bool> SaveStore::TryLoad<bool>(std::string_view);
template LoadResult<std::int32_t> SaveStore::TryLoad<std::int32_t>(std::string_view);
template LoadResult<std::int64_t> SaveStore::TryLoad<std::int64_t>(std::string_view);
template LoadResult<float> SaveStore::TryLoad<float>(std::string_view);
template LoadResult<SaveStore::Text> SaveStore::TryLoad<SaveStore::Text>(std::string_view);

// Looks only at the disk, not at staged content, so a value that so far exists only in an open
// batch is refused as not saved.
std::optional<std::filesystem::path> SaveStore::KeepAside(std::string_view key) {
    requireKey(key);
    persistence::recoverSaveFolderOnce();
    const auto path = pathOf(key);
    auto refuse = [&](const std::string& why) -> std::optional<std::filesystem::path> {
        platform::log::error("SaveStore: cannot keep key " + quotedKey(key) + " aside: " + why);
        return std::nullopt;
    };
    const auto name = path.filename().string();
    // A key such as "folder/" has an empty file name, and moving "." or ".." would take a whole
    // folder away.
    if (name.empty() || name == "." || name == "..") return refuse("it does not name a file");
    if (const auto check = platform::checkPath(path); check.state != platform::PathState::present)
        return refuse(check.state == platform::PathState::absent ? "nothing is saved under it" : check.error);
    auto moved = platform::moveAside(path, platform::dataDir() / platform::damagedFolderName);
    if (!moved.error.empty()) return refuse(moved.error);
    return moved.where;
}

void SaveStore::setEncoding(bool on) { encodingSwitch() = on; }
bool SaveStore::encoding() { return encodingSwitch(); }
void SaveStore::setPassword(std::optional<std::string> password) { passwordOverride() = std::move(password); }

SaveStore::Batch::Batch() {
    auto& batches = openBatches();
    if (batches.count++ == 0) batches.files = std::make_unique<platform::FileReplacements>(platform::dataDir());
}

// Leaving the scope early, by a return or an exception, also puts the staged files in place if
// this is the last open batch and no Save failed. The result is lost here, so call commit to learn
// it.
SaveStore::Batch::~Batch() { commit(); }

// The open_ flag makes closing happen once: the destructor after an explicit commit returns at the
// first line and does not lower count again. With two batches open, the inner commit takes count
// from 2 to 1 and keeps saved_ true; the outer one reaches 0 and gets the result of commitBatch.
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
