#include "persistence/save_file_io.h"

#include "persistence/save_file_codec.h"

namespace persistence {

namespace {

// The file's whole content in the form, with the folders on its way created.
platform::FileResult prepare(const std::filesystem::path& path, std::string_view json, const SaveFormat& format,
                             std::string& content, std::vector<std::filesystem::path>& createdFolders) {
    const auto name = path.filename();
    if (name.empty() || name == "." || name == "..") return {"cannot save " + path.string() + ": it does not name a file"};
    if (format.encoded) {
        const auto inputs = freshCipherInputs();
        if (!inputs) return {"the random source failed"};
        auto encoded = encodeSaveFile(json, format.password, *inputs);
        if (!encoded) return {"the cipher key cannot be derived"};
        content = std::move(*encoded);
    } else {
        content = encodePlainFile(json);
    }
    if (path.has_parent_path()) return platform::createFolders(path.parent_path(), &createdFolders);
    return {};
}

// A failed save leaves no folder behind that it made on its way.
platform::FileResult undoFoldersOnFailure(platform::FileResult result, const std::vector<std::filesystem::path>& made) {
    if (!result.ok()) platform::removeFolders(made);
    return result;
}

}  // namespace

platform::FileResult writeSaveFile(const std::filesystem::path& path, std::string_view json,
                                   const SaveFormat& format) {
    std::string content;
    std::vector<std::filesystem::path> made;
    if (auto prepared = prepare(path, json, format, content, made); !prepared.ok())
        return undoFoldersOnFailure(prepared, made);
    return undoFoldersOnFailure(platform::replaceWholeFile(path, content), made);
}

platform::FileResult stageSaveFile(const std::filesystem::path& path, std::string_view json,
                                   const SaveFormat& format, platform::FileReplacements& replacements) {
    std::string content;
    std::vector<std::filesystem::path> made;
    if (auto prepared = prepare(path, json, format, content, made); !prepared.ok())
        return undoFoldersOnFailure(prepared, made);
    return undoFoldersOnFailure(replacements.stage(path, content), made);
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
