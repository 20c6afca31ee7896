/*
 * Joins the codec to the file system for one save file at a time. A write encodes first and
 * touches the disk only once the content is complete. Both ways of placing a file, at once or
 * staged, run through one helper that makes the folders and takes them back on failure. A read
 * passes the file's bytes to the decoder and reports a failure of either step in one result.
 */
#include "persistence/save_file_io.h"

#include "persistence/save_file_codec.h"

namespace persistence {

namespace {

// A path such as "saves/" has an empty file name and is refused here.
platform::FileResult namesAFile(const std::filesystem::path& path) {
    const auto name = path.filename();
    if (name.empty() || name == "." || name == "..") return {"cannot save " + path.string() + ": it does not name a file"};
    return {};
}

// Puts the content in place with put, creating the folders on its way first; a
// failed save leaves no folder behind that it made.
template <class Put>
platform::FileResult withFolders(const std::filesystem::path& path, Put put) {
    // Checked before any folder is made, so a refused path leaves the disk as it was.
    if (auto named = namesAFile(path); !named.ok()) return named;
    std::vector<std::filesystem::path> made;
    platform::FileResult result;
    if (path.has_parent_path()) result = platform::createFolders(path.parent_path(), &made);
    if (result.ok()) result = put();
    // This also runs when createFolders itself fails, for the folders it had entered in made by
    // then.
    if (!result.ok()) platform::removeFolders(made);
    return result;
}

}  // namespace

EncodedContent encodeSaveContent(std::string_view json, const SaveFormat& format) {
    if (!format.encoded) return {encodePlainFile(json), {}};
    const auto inputs = freshCipherInputs();
    if (!inputs) return {std::nullopt, "the random source failed"};
    auto encoded = encodeSaveFile(json, format.password, *inputs);
    if (!encoded) return {std::nullopt, "the cipher key cannot be derived"};
    return {std::move(*encoded), {}};
}

platform::FileResult writeSaveContent(const std::filesystem::path& path, std::string_view content) {
    return withFolders(path, [&] { return platform::replaceWholeFile(path, content); });
}

platform::FileResult stageSaveContent(const std::filesystem::path& path, std::string_view content,
                                      platform::FileReplacements& replacements) {
    // Staging without an error counts as success, so folders made here stay in place for the later
    // commit.
    return withFolders(path, [&] { return replacements.stage(path, content); });
}

platform::FileResult writeSaveFile(const std::filesystem::path& path, std::string_view json,
                                   const SaveFormat& format) {
    // withFolders checks this again, but asking first spares a bad path the slow key derivation.
    if (auto named = namesAFile(path); !named.ok()) return named;
    const auto encoded = encodeSaveContent(json, format);
    if (!encoded.content) return {encoded.error};
    return writeSaveContent(path, *encoded.content);
}

SaveFileRead readSaveFile(const std::filesystem::path& path, const SaveFormat& format) {
    std::string content;
    if (auto read = platform::readWholeFile(path, content); !read.ok()) return {std::nullopt, read.error, read.errorNumber};
    return decodeSaveContent(content, format);
}

SaveFileRead decodeSaveContent(std::string_view content, const SaveFormat& format) {
    DecodedFile decoded = format.encoded ? decodeSaveFile(content, format.password) : decodePlainFile(content);
    return {std::move(decoded.json), std::move(decoded.reason)};
}

}  // namespace persistence
