#include "persistence/save_file_io.h"

#include "persistence/save_file_codec.h"

namespace persistence {

platform::FileResult writeSaveFile(const std::filesystem::path& path, std::string_view json,
                                   const SaveFormat& format, platform::FolderSync folderSync) {
    std::string content;
    if (format.encoded) {
        const auto inputs = freshCipherInputs();
        if (!inputs) return {"the random source failed"};
        auto encoded = encodeSaveFile(json, format.password, *inputs);
        if (!encoded) return {"the cipher key cannot be derived"};
        content = std::move(*encoded);
    } else {
        content = encodePlainFile(json);
    }
    if (path.has_parent_path()) {
        if (auto created = platform::createFolders(path.parent_path()); !created.ok()) return created;
    }
    return platform::replaceWholeFile(path, content, folderSync);
}

SaveFileRead readSaveFile(const std::filesystem::path& path, const SaveFormat& format) {
    std::string content;
    if (auto read = platform::readWholeFile(path, content); !read.ok()) return {std::nullopt, read.error};
    DecodedFile decoded = format.encoded ? decodeSaveFile(content, format.password) : decodePlainFile(content);
    return {std::move(decoded.json), std::move(decoded.reason)};
}

}  // namespace persistence
