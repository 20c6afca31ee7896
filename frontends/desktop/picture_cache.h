#pragma once
// Scene pictures (assets/pictures/NAME.svg) rasterised at the pixel size they
// are drawn at, one texture per picture and size; cleared when the window's
// scale changes so that pictures stay sharp. Pictures are decoded ahead, off
// the frame thread (see picture_decoder.h): one still decoding is drawn as
// nothing until takeDecoded() brings it. A picture that cannot be drawn is
// reported once, drawn as nothing and not read again.
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "picture_decoder.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace desktop {

class PictureCache {
public:
    PictureCache(SDL_Renderer* renderer, std::filesystem::path folder);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The texture of name at width x height pixels; null while it is decoded
    // and when it cannot be had.
    SDL_Texture* get(const std::string& name, int width, int height);
    // Once a frame: turns the pictures decoded since into textures. True when
    // any arrived, so that whoever got null for them asks again.
    bool takeDecoded();
    // Waits for the pictures still being decoded (a screenshot shows them all),
    // up to a bound that only a picture the rasteriser never finishes reaches.
    void finishDecoding(std::chrono::milliseconds bound = std::chrono::seconds(30));
    void clear();
    std::size_t size() const { return textures_.size(); }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        bool decoding = false;
    };
    void report(const std::string& name, const std::string& problem);

    SDL_Renderer* renderer_;
    PictureDecoder decoder_;
    std::map<std::tuple<std::string, int, int>, Entry> textures_;
    std::set<std::string> broken_;  // reported, never read again
};

}  // namespace desktop
