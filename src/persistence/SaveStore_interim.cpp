// Interim TryLoad and KeepAside until the store's own land (same interface).
#include <chrono>
#include <ctime>

#include "persistence/SaveStore.h"
#include "persistence/json_reader.h"
#include "persistence/save_file_io.h"
#include "platform/files.h"
#include "platform/settings.h"

// Starts from an empty LoadResult, whose status is missing and whose value is the type's default,
// and fills it in step by step, so an absent file can return it untouched.
template <SaveValue T>
LoadResult<T> SaveStore::TryLoad(std::string_view key) {
    LoadResult<T> result;
    const auto path = pathOf(key);
    if (!platform::pathExists(path)) return result;
    result.status = LoadStatus::damaged;
    auto password = platform::settings().text("save_password");
    if (!password) {
        result.problem = "no password";
        return result;
    }
    const auto file = persistence::readSaveFile(path, persistence::SaveFormat{true, *password});
    if (!file.json) {
        result.problem = file.reason;
        return result;
    }
    auto read = persistence::readJsonAs<T>(*file.json);
    using Outcome = typename persistence::JsonRead<T>::Outcome;
    if (read.outcome == Outcome::invalid) {
        result.problem = read.error;
        return result;
    }
    result.status = LoadStatus::loaded;
    // JSON of another type passes as loaded but leaves the default in place: a text in a file read
    // as std::int32_t gives 0.
    if (read.outcome == Outcome::value) result.value = std::move(read.value);
    return result;
}

template LoadResult<bool> SaveStore::TryLoad<bool>(std::string_view);
template LoadResult<std::int32_t> SaveStore::TryLoad<std::int32_t>(std::string_view);
template LoadResult<std::int64_t> SaveStore::TryLoad<std::int64_t>(std::string_view);
template LoadResult<float> SaveStore::TryLoad<float>(std::string_view);
template LoadResult<SaveStore::Text> SaveStore::TryLoad<SaveStore::Text>(std::string_view);

// Moves the file by renaming it into the damaged folder with the UTC time added, so that the key
// Geld3.txt becomes, for example, damaged/Geld3.txt.20261224T101500Z.
std::optional<std::filesystem::path> SaveStore::KeepAside(std::string_view key) {
    const auto from = pathOf(key);
    const auto folder = platform::dataDir() / "damaged";
    std::error_code ec;
    // An existing folder is no error here, so ec is set only when the folder cannot be provided;
    // the rename below would not create it.
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::nullopt;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // The stamp takes 16 characters and a terminating zero, which fit in the array.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", std::gmtime(&now));
    const auto to = folder / (std::string(key) + "." + stamp);
    std::filesystem::rename(from, to, ec);
    if (ec) return std::nullopt;
    return to;
}
