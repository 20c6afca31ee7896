#pragma once
// Scene pictures (assets/pictures/NAME.svg) rasterised at the pixel size they
// are drawn at, one texture per picture and size; cleared when the window's
// scale changes so that pictures stay sharp. A missing or broken picture is
// reported once and drawn as nothing.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;

namespace desktop {

class PictureCache {
public:
    PictureCache(SDL_Renderer* renderer, std::filesystem::path folder) : renderer_(renderer), folder_(std::move(folder)) {}
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The texture of name at width x height pixels; null when it cannot be had.
    SDL_Texture* get(const std::string& name, int width, int height);
    void clear();
    std::size_t size() const { return textures_.size(); }

private:
    SDL_Renderer* renderer_;
    std::filesystem::path folder_;
    std::map<std::tuple<std::string, int, int>, SDL_Texture*> textures_;
    std::set<std::string> reported_;
};

}  // namespace desktop
