#pragma once
// Builds a Scene from a JSON scene file (see assets/scenes/README.md for the
// format). Bad data is rejected with messages naming the file, the object path
// and the problem; loading never crashes on bad data.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/component_type.h"
#include "platform/scene.h"

namespace platform {

class FrameLoop;

struct SceneError {
    std::string file;
    std::string objectPath;
    std::string problem;
    std::string text() const;  // "file: object path: problem"
};

struct SceneLoadResult {
    std::unique_ptr<Scene> scene;  // null when there are errors
    std::vector<SceneError> errors;
};

SceneLoadResult loadSceneFile(const std::filesystem::path& file, const ComponentRegistry& registry,
                              FrameLoop* loop = nullptr);
// The same from JSON text; fileName names it in messages, includes resolve
// against baseDir.
SceneLoadResult loadSceneText(const std::string& text, const std::string& fileName,
                              const std::filesystem::path& baseDir, const ComponentRegistry& registry,
                              FrameLoop* loop = nullptr);

}  // namespace platform
