/*
 * Turns SDL's locale list into names such as "de_DE", in the order SDL gives them, and asks the
 * environment only when that leaves no name.
 */
#include "sdl_locales.h"

#include <SDL.h>

#include "platform/preferred_language.h"

namespace desktop {

std::vector<std::string> sdlPreferredLocales() {
    std::vector<std::string> locales;
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        // SDL ends the list with an entry whose language is null.
        for (const SDL_Locale* locale = list; locale->language; ++locale) {
            std::string name = locale->language;
            if (locale->country) name += std::string("_") + locale->country;
            locales.push_back(std::move(name));
        }
        SDL_free(list);
    }
    if (locales.empty()) return platform::localesFromEnvironment();
    return locales;
}

}  // namespace desktop
