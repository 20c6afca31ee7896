#pragma once
// pfand in the game window: the interactive game, or a script of the text
// runner's commands played against the window (plus "shot FILE.png").
#include <optional>
#include <string>

namespace desktop {

struct WindowOptions {
    std::string dataDir;
    std::string script;
    std::string assetsDir;
};

// The exit status of a run in the window; nothing when there is no display,
// so the caller plays in the terminal instead.
std::optional<int> runInWindow(const WindowOptions& options);

}  // namespace desktop
