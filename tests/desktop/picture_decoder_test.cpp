// The window's pictures: odd files at a picture's name are refused at once
// (none is waited on or read without end), every raster stays bounded, and the
// cache turns decoded pictures into textures while a picture the rasteriser
// never finishes holds up nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "picture_cache.h"
#include "picture_decoder.h"
#include "platform/debug_log.h"

namespace {

using namespace desktop;
namespace fs = std::filesystem;

const fs::path kShipped = fs::path(PFAND_TEST_ASSETS_DIR) / "pictures";

class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("pfand-pictures-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path file(const std::string& name) const { return folder_ / (name + ".svg"); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
    void copyShipped(const std::string& name) const { fs::copy_file(kShipped / "icon_jobs.svg", file(name)); }
    fs::path folder_;
};

struct OddFile {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* problem;  // part of the reason given
};
// Names the case in test listings.
void PrintTo(const OddFile& odd, std::ostream* out) { *out << odd.what; }

class OddPictureFile : public PictureFolder, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddPictureFile, IsRefusedAtOnceWithItsReason) {
    GetParam().make(file("odd"));
    const DecodedPicture decoded = decodePicture(folder_, "odd", 64, 64);
    EXPECT_EQ(decoded.surface, nullptr);
    EXPECT_NE(decoded.problem.find(GetParam().problem), std::string::npos) << decoded.problem;
    EXPECT_NE(decoded.problem.find("odd.svg"), std::string::npos) << decoded.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, OddPictureFile,
    ::testing::Values(
        OddFile{"Missing", [](const fs::path&) {}, "No such file"},
        OddFile{"Folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder"},
        OddFile{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        OddFile{"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
        OddFile{"OverTheCap",
                [](const fs::path& p) {
                    std::ofstream(p) << "<svg/>";
                    fs::resize_file(p, maxPictureFileSize + 1);  // sparse: nothing is written
                },
                "larger than 1 MiB"},
        OddFile{"Empty", [](const fs::path& p) { std::ofstream{p}; }, "empty"},
        OddFile{"NotAnSvg", [](const fs::path& p) { std::ofstream(p) << "\x89PNG\r\n\x1a\n not a drawing"; }, "SVG"}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(RasterSize, StaysWithinItsBounds) {
    struct Case {
        int width, height;
        std::size_t bytes;
        int maxSide;
        RasterSize expected;
    };
    const Case cases[] = {
        {64, 64, 4096, maxPictureSide, {64, 64}},         // a shipped picture, as asked
        {4096, 4096, 4096, maxPictureSide, {4096, 4096}},  // even at the largest side
        {20000, 10000, 100, maxPictureSide, {4096, 2048}},  // a side too long: shrunk, keeping its shape
        {3000, 3000, 4096, 2048, {2048, 2048}},              // the renderer's largest texture
        {2000, 2000, 1 << 20, maxPictureSide, {256, 256}},   // 1 MiB of shapes: about a second of work
        {64, 64, 1 << 20, maxPictureSide, {64, 64}},         // small enough as asked
        {100000, 1, 1 << 20, maxPictureSide, {4096, 1}},     // never below one pixel
        {0, 64, 100, maxPictureSide, {0, 0}},
    };
    for (const Case& c : cases) {
        const RasterSize size = rasterSizeFor(c.width, c.height, c.bytes, c.maxSide);
        EXPECT_EQ(size.width, c.expected.width) << c.width << "x" << c.height << " of " << c.bytes;
        EXPECT_EQ(size.height, c.expected.height) << c.width << "x" << c.height << " of " << c.bytes;
    }
}

TEST_F(PictureFolder, APictureAskedTooLargeIsRasterisedAtTheBound) {
    copyShipped("big");
    const DecodedPicture decoded = decodePicture(folder_, "big", 20000, 20000);
    ASSERT_NE(decoded.surface, nullptr) << decoded.problem;
    EXPECT_LE(decoded.surface->w, maxPictureSide);
    EXPECT_LE(decoded.surface->h, maxPictureSide);
}

// A cache drawing into a software renderer, with the log recorded.
class PictureCacheTest : public PictureFolder {
protected:
    void SetUp() override {
        PictureFolder::SetUp();
        target_.reset(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32));
        ASSERT_NE(target_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(target_.get());
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
        platform::log::addSink(log_);
        cache_ = std::make_unique<PictureCache>(renderer_, folder_);
    }
    void TearDown() override {
        cache_.reset();
        platform::log::removeSink(log_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        PictureFolder::TearDown();
    }
    // Takes decoded pictures until name has its texture; only a hang reaches the bound.
    SDL_Texture* waitFor(const std::string& name, int side) {
        for (int i = 0; i < 6000; ++i) {
            cache_->takeDecoded();
            if (SDL_Texture* texture = cache_->get(name, side, side)) return texture;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return nullptr;
    }

    Surface target_;
    SDL_Renderer* renderer_ = nullptr;
    std::shared_ptr<platform::RecordingLogSink> log_ = std::make_shared<platform::RecordingLogSink>();
    std::unique_ptr<PictureCache> cache_;
};

TEST_F(PictureCacheTest, APictureIsDrawnOnceDecodedAndThenKept) {
    copyShipped("jobs");
    EXPECT_EQ(cache_->get("jobs", 48, 48), nullptr);  // being decoded
    cache_->finishDecoding();
    EXPECT_TRUE(cache_->takeDecoded());
    SDL_Texture* texture = cache_->get("jobs", 48, 48);
    ASSERT_NE(texture, nullptr);
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 48);
    EXPECT_FALSE(cache_->takeDecoded());
    EXPECT_EQ(cache_->get("jobs", 48, 48), texture);
    EXPECT_TRUE(log_->lines().empty());
}

TEST_F(PictureCacheTest, APictureThatCannotBeDrawnIsLoggedOnceAndNotReadAgain) {
    fs::create_directory(file("folder"));
    EXPECT_EQ(cache_->get("folder", 48, 48), nullptr);
    cache_->finishDecoding();
    EXPECT_FALSE(cache_->takeDecoded());
    // At another size, and after the window's scale changed: still nothing, and no second line.
    EXPECT_EQ(cache_->get("folder", 96, 96), nullptr);
    cache_->clear();
    EXPECT_EQ(cache_->get("folder", 48, 48), nullptr);
    cache_->finishDecoding();
    cache_->takeDecoded();
    ASSERT_EQ(log_->lines().size(), 1u);
    EXPECT_EQ(log_->lines()[0].level, platform::LogLevel::warning);
    EXPECT_NE(log_->lines()[0].text.find("picture folder could not be drawn: cannot read "), std::string::npos)
        << log_->lines()[0].text;
}

TEST_F(PictureCacheTest, APictureTheRasteriserNeverFinishesHoldsUpNoOther) {
    // A few hundred bytes: dashes along a line far longer than the picture take
    // the rasteriser time that grows with the square of the line's length.
    write("endless",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\" width=\"64\" height=\"64\">"
          "<path d=\"M0 0 L100000 0\" stroke=\"#000\" stroke-width=\"1\" stroke-dasharray=\"0.02 0.02\"/></svg>");
    copyShipped("jobs");
    copyShipped("food");
    EXPECT_EQ(cache_->get("endless", 64, 64), nullptr);
    EXPECT_EQ(cache_->get("endless", 32, 32), nullptr);  // waits for the first: one thread at most on it
    EXPECT_EQ(cache_->get("jobs", 64, 64), nullptr);
    EXPECT_EQ(cache_->get("food", 64, 64), nullptr);
    EXPECT_NE(waitFor("jobs", 64), nullptr);
    EXPECT_NE(waitFor("food", 64), nullptr);
    EXPECT_EQ(cache_->get("endless", 64, 64), nullptr);
    // The cache goes (as when the window closes) without waiting for the endless picture.
}

}  // namespace
