#pragma once
// Reading and writing one save file in a given form: the file system and the codec
// together, with every failure as a readable reason. The save store and the save
// tool share these so that both behave alike.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace persistence {

struct SaveFormat {
    bool encoded = true;
    std::string password;  // used by the encoded form only
};

// Creates missing folders on the way, then replaces the file atomically.
platform::FileResult writeSaveFile(const std::filesystem::path& path, std::string_view json,
                                   const SaveFormat& format);

// As writeSaveFile, but the file only takes its place when the replacements are committed.
platform::FileResult stageSaveFile(const std::filesystem::path& path, std::string_view json,
                                   const SaveFormat& format, platform::FileReplacements& replacements);

struct SaveFileRead {
    std::optional<std::string> json;  // the file's JSON text
    std::string reason;               // why it could not be read or decoded
    // The system's error number when the file could not be read at all (its content
    // was never seen); 0 when it was read and does not decode, or is no file.
    int errorNumber = 0;
};

SaveFileRead readSaveFile(const std::filesystem::path& path, const SaveFormat& format);

// Decodes a save file's whole content.
SaveFileRead decodeSaveContent(std::string_view content, const SaveFormat& format);

}  // namespace persistence
