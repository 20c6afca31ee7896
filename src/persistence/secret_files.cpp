/*
 * Keeps each secret in a file of its own, as a JSON string in the encoded save form. read() and
 * write() fetch the save password through encodedForm() on every call, and without one both give
 * up before touching a file. erase() needs no password.
 */
#include "persistence/secret_files.h"

#include <nlohmann/json.hpp>

#include "persistence/save_file_io.h"
#include "platform/debug_log.h"
#include "platform/settings.h"

namespace persistence {

namespace {
std::optional<SaveFormat> encodedForm() {
    auto password = platform::settings().text("save_password");
    if (!password) return std::nullopt;
    return SaveFormat{true, std::move(*password)};
}
}  // namespace

std::optional<std::string> SecretFiles::read(const std::string& name) {
    const auto form = encodedForm();
    // A file that does not exist just means no secret is kept, so this leaves without a warning.
    if (!form || !platform::pathExists(fileOf(name))) return std::nullopt;
    const SaveFileRead got = readSaveFile(fileOf(name), *form);
    // With exceptions off, malformed JSON gives a discarded value. That is no string either, so it
    // ends in the same branch as an unreadable file.
    const nlohmann::json value = got.json ? nlohmann::json::parse(*got.json, nullptr, false) : nlohmann::json();
    if (!value.is_string()) {
        // Only the file and why: never what it holds.
        platform::log::warning("game services: " + fileOf(name).string() + " cannot be read (" +
                               (got.json ? std::string("not a secret") : got.reason) + ")");
        return std::nullopt;
    }
    return value.get<std::string>();
}

bool SecretFiles::write(const std::string& name, const std::string& secret) {
    const auto form = encodedForm();
    if (!form) {
        platform::log::warning("game services: the save password setting is missing; " + name + " is not kept");
        return false;
    }
    const auto written = writeSaveFile(fileOf(name), nlohmann::json(secret).dump(), *form);
    if (!written.ok()) platform::log::warning("game services: " + name + " is not kept: " + written.error);
    return written.ok();
}

void SecretFiles::erase(const std::string& name) {
    // With an error code remove() does not throw, and erasing an absent secret changes nothing.
    std::error_code ignored;
    std::filesystem::remove(fileOf(name), ignored);
}

}  // namespace persistence
