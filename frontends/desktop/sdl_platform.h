#pragma once
// The desktop's side of the platform seams: SDL's log for the debug log, SDL's
// URL opener for web links, SDL's preferences folder for the save files.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/debug_log.h"
#include "platform/open_link.h"

namespace desktop {

class SdlLogSink final : public platform::LogSink {
public:
    void write(platform::LogLevel level, std::string_view text) override;
};

// Hands http and https links to the desktop's browser; anything else could
// start a local program, so it is refused with a warning.
class SdlLinkOpener final : public platform::LinkOpener {
public:
    void open(std::string_view url) override;
};

// The user's folder for pfand's save files; nothing when SDL cannot name one.
std::optional<std::filesystem::path> preferencesFolder();

}  // namespace desktop
