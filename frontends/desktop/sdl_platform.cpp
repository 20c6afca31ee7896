/*
 * Hands log lines, web links and the lookup of the save folder to SDL, and turns its failures into
 * a logged warning or an empty result.
 */
#include "sdl_platform.h"

#include <SDL.h>

#include <string>

namespace desktop {

void SdlLogSink::write(platform::LogLevel level, std::string_view text) {
    // A string_view need not end in a null character, so its length goes along as the int that
    // %.*s expects.
    const int length = static_cast<int>(text.size());
    switch (level) {
        case platform::LogLevel::info: SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%.*s", length, text.data()); break;
        case platform::LogLevel::warning: SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%.*s", length, text.data()); break;
        case platform::LogLevel::error: SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "%.*s", length, text.data()); break;
    }
}

void SdlLinkOpener::open(std::string_view url) {
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        platform::log::warning("not opening a link that is not a web address");
        return;
    }
    // SDL_OpenURL reads up to a null character, which the view does not promise.
    const std::string link(url);
    if (SDL_OpenURL(link.c_str()) != 0) platform::log::warning(std::string("could not open the link: ") + SDL_GetError());
}

std::optional<std::filesystem::path> preferencesFolder() {
    // No organisation folder: the same place the text runner uses (~/.local/share/pfand).
    char* path = SDL_GetPrefPath("", "pfand");
    if (!path) return std::nullopt;
    // The path keeps its own copy, so SDL's string can be freed before returning.
    std::filesystem::path folder(path);
    SDL_free(path);
    return folder;
}

}  // namespace desktop
