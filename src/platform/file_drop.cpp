/*
 * Keeps one process-wide pointer to the current drop target without owning it; setting another
 * replaces it, and null makes dropFile return false.
 */
#include "platform/file_drop.h"

namespace platform {

namespace {
FileDropTarget*& target() {
    static FileDropTarget* current = nullptr;
    return current;
}
}  // namespace

FileDropTarget* fileDropTarget() { return target(); }
void setFileDropTarget(FileDropTarget* newTarget) { target() = newTarget; }

bool dropFile(const std::filesystem::path& file) {
    if (!target()) return false;
    target()->fileDropped(file);
    return true;
}

}  // namespace platform
