// Fitting the canvas into any window, and the characters the fonts must hold.
#include <gtest/gtest.h>

#include "canvas_fit.h"
#include "font_set.h"

namespace {

TEST(CanvasFit, ScalesWholeAndLetterboxes) {
    const struct {
        float w, h, scale, x, y;
    } cases[] = {
        {540, 960, 1, 0, 0},      // the canvas size
        {1080, 1920, 2, 0, 0},    // HiDPI or a big window
        {1000, 960, 1, 230, 0},   // too wide: bars left and right
        {540, 1200, 1, 0, 120},   // too tall: bars above and below
        {270, 960, 0.5f, 0, 240},
        {0, 0, 1, 0, 0},          // a minimised window
    };
    for (const auto& c : cases) {
        const auto fit = desktop::CanvasFit::into(c.w, c.h);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(fit.offsetX, c.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(fit.offsetY, c.y) << c.w << "x" << c.h;
    }
    const auto fit = desktop::CanvasFit::into(1000, 960);
    EXPECT_FLOAT_EQ(fit.toCanvasX(fit.toWindowX(123)), 123);
}

bool covers(const std::vector<ImWchar>& ranges, unsigned point) {
    for (std::size_t i = 0; i + 1 < ranges.size(); i += 2)
        if (point >= ranges[i] && point <= ranges[i + 1]) return true;
    return false;
}

TEST(GlyphRanges, CoverTheLanguageTablesAndWhatTheGameWrites) {
    platform::LanguageTables languages;
    ASSERT_FALSE(languages.loadFolder(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "lang"));
    platform::LanguageTable extra{"xx", "Ελληνικά", {{"k", "→ ✓"}}};
    languages.add(extra);
    const auto ranges = desktop::glyphRanges(languages);
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back(), 0);
    for (unsigned point : {0x20u, 0x7Eu, 0xE4u, 0xDFu, 0x152u, 0x2013u, 0x2212u, 0x20ACu, 0x3BBu, 0x2192u, 0x2713u})
        EXPECT_TRUE(covers(ranges, point)) << std::hex << point;
    EXPECT_FALSE(covers(ranges, 0x4E00));  // nothing asked for it
    // Ranges are sorted and do not overlap, as ImGui expects.
    for (std::size_t i = 2; i + 1 < ranges.size(); i += 2) EXPECT_GT(ranges[i], ranges[i - 1] + 1);
}

TEST(FontFiles, MissingFontNamesTheFileAndThePackage) {
    desktop::FontFiles files;
    files.bold = "/nonexistent/DejaVuSans-Bold.ttf";
    auto problem = files.check();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("/nonexistent/DejaVuSans-Bold.ttf"), std::string::npos);
    EXPECT_NE(problem->find("fonts-dejavu-core"), std::string::npos);
}

}  // namespace
