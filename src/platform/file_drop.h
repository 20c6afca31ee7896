#pragma once
// Files the player drops on the game window. The window hands each one here, on
// the main thread between frames; the screen that takes them (the saved-game
// screen, which imports a dropped save) registers itself while its scene lives.
#include <filesystem>

namespace platform {

class FileDropTarget {
public:
    virtual ~FileDropTarget() = default;
    virtual void fileDropped(const std::filesystem::path& file) = 0;
};

FileDropTarget* fileDropTarget();
void setFileDropTarget(FileDropTarget* target);

// Hands the file to the target; false when nothing takes dropped files.
bool dropFile(const std::filesystem::path& file);

}  // namespace platform
