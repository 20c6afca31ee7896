#pragma once
#include <filesystem>

namespace platform {

// Where the player keeps their own files: the documents folder of the desktop's
// user folders (XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs), else ~/Documents,
// else the home folder; the first of them that exists.
std::filesystem::path documentsFolder();

}  // namespace platform
