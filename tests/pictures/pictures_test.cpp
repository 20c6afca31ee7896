// Every picture a shipped scene names is a file in assets/pictures that
// SDL_image turns into a picture, and every shipped picture keeps to the
// common look: a 64 x 64 view box, plain shapes, theme colours.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "game/components.h"
#include "platform/scene_loader.h"

namespace {

const std::filesystem::path kAssets = PFAND_TEST_ASSETS_DIR;
// Built from kAssets, so it has to stay below it: constants in one file are initialised from top
// to bottom.
const std::filesystem::path kPictures = kAssets / "pictures";

// unique_ptr does not call its deleter on null, so the result of a failed load can be wrapped
// first and tested afterwards.
struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Loads the scenes with the game's own components and collects the names in a set, so a picture
// used by many objects is checked once. A scene file that does not exist is skipped, while an
// error in one that does fails the calling test without stopping the search.
std::set<std::string> picturesNamedByScenes() {
    std::set<std::string> names;
    for (const char* scene : {"signin.json", "game.json"}) {
        const auto file = kAssets / "scenes" / scene;
        if (!std::filesystem::exists(file)) continue;
        auto result = platform::loadSceneFile(file, game::components());
        for (const auto& error : result.errors) ADD_FAILURE() << error.text();
        if (!result.scene) continue;
        result.scene->forEachObject([&](platform::SceneObject& object) {
            if (!object.picture.empty()) names.insert(object.picture);
        });
    }
    return names;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool hasVisiblePixel(SDL_Surface* surface) {
    // RGBA32 puts the bytes in the order red, green, blue, alpha on any machine, which is why
    // alpha is at offset 3 below. A surface that cannot be converted counts as having no visible
    // pixel.
    Surface rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return false;
    // Rows are pitch bytes apart, which may be more than 4 * w. With a pitch of 256, the alpha of
    // pixel x = 2, y = 1 is byte 256 + 8 + 3 = 267.
    const auto* bytes = static_cast<const Uint8*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (bytes[y * rgba->pitch + x * 4 + 3] != 0) return true;
    return false;
}

class Pictures : public testing::Test {
protected:
    // Runs once for the whole suite. Zero requests no extra format library; SVG has no flag of its
    // own in IMG_Init.
    static void SetUpTestSuite() { ASSERT_NE(IMG_Init(0), -1); }
    static void TearDownTestSuite() { IMG_Quit(); }
};

TEST_F(Pictures, EveryPictureASceneNamesLoadsAtFullAndSmallSize) {
    const auto names = picturesNamedByScenes();
    // With no names the loop below would check nothing and the test would pass.
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        const auto file = kPictures / (name + ".svg");
        ASSERT_TRUE(std::filesystem::exists(file)) << "no picture " << file;

        Surface full(IMG_Load(file.c_str()));
        ASSERT_TRUE(full) << name << ": " << IMG_GetError();
        EXPECT_GT(full->w, 0) << name;
        EXPECT_GT(full->h, 0) << name;
        EXPECT_TRUE(hasVisiblePixel(full.get())) << name << " draws nothing";

        // The renderer rasterises at the size it draws; the smallest is a 32 px icon.
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        ASSERT_TRUE(rw) << name;
        // IMG_LoadSizedSVG_RW leaves the stream open, so it is closed here, and before the ASSERT,
        // which would otherwise leave the test with the stream still open.
        Surface small(IMG_LoadSizedSVG_RW(rw, 32, 32));
        SDL_RWclose(rw);
        ASSERT_TRUE(small) << name << ": " << IMG_GetError();
        EXPECT_EQ(small->w, 32) << name;
        EXPECT_TRUE(hasVisiblePixel(small.get())) << name << " draws nothing at 32 px";
    }
}

TEST_F(Pictures, EveryShippedPictureKeepsToTheCommonLook) {
    // Written in lower case, because the colours found are lowered before they are looked up.
    const std::set<std::string> tokens = {"#1b2130", "#273044", "#323d56", "#a7b0c0", "#48c774",
                                          "#3ea6ff", "#ff5c5c", "#ffa94d", "#ffd43b", "#b197fc"};
    const std::regex colour("#[0-9a-fA-F]{6}");
    const std::regex strokeWidth("stroke-width=\"([0-9.]+)\"");
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kPictures)) {
        if (entry.path().extension() != ".svg") continue;
        ++count;
        const std::string name = entry.path().filename().string();
        const std::string svg = readText(entry.path());
        EXPECT_NE(svg.find("viewBox=\"0 0 64 64\""), std::string::npos) << name << ": not a 64 x 64 view box";
        // Besides keeping shapes plain, the ban on classes and styles keeps stroke widths in
        // attributes: the pattern above would not see a CSS "stroke-width:5".
        for (const char* banned : {"<text", "<filter", "<style", "class=", "style=", "<image", "<script"})
            EXPECT_EQ(svg.find(banned), std::string::npos) << name << " uses " << banned;

        // A set, so the limit is on different colours and not on uses: a picture with "#48C774"
        // five times, "#48c774" once and white counts one.
        std::set<std::string> used;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), colour); it != std::sregex_iterator(); ++it) {
            std::string c = it->str();
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF.
            for (auto& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // White is allowed everywhere and does not use up one of the three colours.
            if (c == "#ffffff") continue;
            EXPECT_TRUE(tokens.contains(c)) << name << " uses " << c << ", not a theme colour";
            used.insert(c);
        }
        EXPECT_LE(used.size(), 3u) << name << " uses more than three theme colours besides white";

        // Widths are compared as text, so "3" and "3.0" would count as two. A picture without
        // strokes leaves the set empty and passes.
        std::set<std::string> widths;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), strokeWidth); it != std::sregex_iterator(); ++it)
            widths.insert((*it)[1].str());
        EXPECT_LE(widths.size(), 1u) << name << " mixes stroke widths";
        if (!widths.empty()) {
            EXPECT_EQ(*widths.begin(), "3") << name;
        }
    }
    // Guards against a folder without any .svg file, where none of the checks above would run.
    EXPECT_GT(count, 0);
}

}  // namespace
