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

// A save file's whole content in the form, from its JSON text. In the encoded
// form this is the slow part of a save (the key derivation with a fresh salt),
// and touches no file: it may run on several threads at once.
struct EncodedContent {
    std::optional<std::string> content;
    std::string error;  // why there is no content
};
EncodedContent encodeSaveContent(std::string_view json, const SaveFormat& format);

// Creates missing folders on the way, then replaces the file atomically.
platform::FileResult writeSaveContent(const std::filesystem::path& path, std::string_view content);
// As writeSaveContent, but the file only takes its place when the replacements are committed.
platform::FileResult stageSaveContent(const std::filesystem::path& path, std::string_view content,
                                      platform::FileReplacements& replacements);

// Encodes, then writes as writeSaveContent does.
platform::FileResult writeSaveFile(const std::filesystem::path& path, std::string_view json,
                                   const SaveFormat& format);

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
