#include "picture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/debug_log.h"

namespace desktop {

PictureCache::~PictureCache() { clear(); }

void PictureCache::clear() {
    for (auto& [key, texture] : textures_)
        if (texture) SDL_DestroyTexture(texture);
    textures_.clear();
}

SDL_Texture* PictureCache::get(const std::string& name, int width, int height) {
    if (name.empty() || width <= 0 || height <= 0) return nullptr;
    const auto key = std::make_tuple(name, width, height);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    SDL_Texture* texture = nullptr;
    const auto file = folder_ / (name + ".svg");
    if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
        if (SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, width, height)) {
            texture = SDL_CreateTextureFromSurface(renderer_, surface);
            SDL_FreeSurface(surface);
        }
        SDL_RWclose(rw);
    }
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    else if (reported_.insert(name).second)
        platform::log::warning("picture " + name + " could not be drawn: " + file.string() + ": " + SDL_GetError());
    // Remembered even when missing, so a missing file is not read again every bind.
    textures_[key] = texture;
    return texture;
}

}  // namespace desktop
