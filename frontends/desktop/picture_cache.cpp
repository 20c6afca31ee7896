#include "picture_cache.h"

#include <SDL.h>

#include <algorithm>

#include "platform/debug_log.h"

namespace desktop {

namespace {
// The largest texture side the renderer takes (it says 0 when it sets none).
int largestTexture(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return maxPictureSide;
    const int side = std::min(info.max_texture_width, info.max_texture_height);
    return side > 0 ? std::min(side, maxPictureSide) : maxPictureSide;
}
}  // namespace

PictureCache::PictureCache(SDL_Renderer* renderer, std::filesystem::path folder)
    : renderer_(renderer), decoder_(std::move(folder), largestTexture(renderer)) {}

PictureCache::~PictureCache() { clear(); }

void PictureCache::clear() {
    for (auto& [key, entry] : textures_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    textures_.clear();
    // What was asked for at the old scale is no longer wanted; what is being
    // decoded now is dropped when it arrives.
    decoder_.dropQueued();
}

SDL_Texture* PictureCache::get(const std::string& name, int width, int height) {
    if (name.empty() || width <= 0 || height <= 0 || !renderer_) return nullptr;
    auto [it, added] = textures_.try_emplace(std::make_tuple(name, width, height));
    // Remembered even when missing, so a missing file is not read again every bind.
    if (!added || broken_.count(name)) return it->second.texture;
    it->second.decoding = true;
    decoder_.request(name, width, height);
    return nullptr;
}

bool PictureCache::takeDecoded() {
    bool arrived = false;
    for (DecodedPicture& decoded : decoder_.takeFinished()) {
        auto it = textures_.find(std::make_tuple(decoded.name, decoded.width, decoded.height));
        if (it == textures_.end() || !it->second.decoding) continue;  // cleared meanwhile
        it->second.decoding = false;
        if (!decoded.surface) {
            report(decoded.name, decoded.problem);
            continue;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, decoded.surface.get());
        if (!texture) {
            report(decoded.name, std::string("cannot make a texture: ") + SDL_GetError());
            continue;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        it->second.texture = texture;
        arrived = true;
    }
    return arrived;
}

void PictureCache::finishDecoding(std::chrono::milliseconds bound) {
    if (!decoder_.waitUntilIdle(bound))
        platform::log::warning("pictures still being decoded after " + std::to_string(bound.count() / 1000) +
                               " s are left out");
}

void PictureCache::report(const std::string& name, const std::string& problem) {
    if (broken_.insert(name).second) platform::log::warning("picture " + name + " could not be drawn: " + problem);
}

}  // namespace desktop
