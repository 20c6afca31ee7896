// Draws the game's SVG icon as a PNG of the given size, with the same SDL_image
// rasteriser the game window draws its pictures with.
//   pfand_render_icon ICON.svg SIZE OUT.png
#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <system_error>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pfand_render_icon ICON.svg SIZE OUT.png\n");
        return 2;
    }
    int size = 0;
    const std::string_view sizeText = argv[2];
    const auto parsed = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (parsed.ec != std::errc{} || parsed.ptr != sizeText.data() + sizeText.size() || size < 16 || size > 1024) {
        std::fprintf(stderr, "pfand_render_icon: SIZE must be a number of pixels from 16 to 1024, not %s\n", argv[2]);
        return 2;
    }
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "pfand_render_icon: cannot open %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    SDL_Surface* picture = IMG_LoadSizedSVG_RW(in, size, size);
    SDL_RWclose(in);
    if (picture == nullptr) {
        std::fprintf(stderr, "pfand_render_icon: cannot draw %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    const int saved = IMG_SavePNG(picture, argv[3]);
    SDL_FreeSurface(picture);
    if (saved != 0) {
        std::fprintf(stderr, "pfand_render_icon: cannot write %s: %s\n", argv[3], IMG_GetError());
        return 1;
    }
    return 0;
}
