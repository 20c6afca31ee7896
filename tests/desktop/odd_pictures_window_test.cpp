// Odd files at the name of a picture the first screen draws: the real game in
// a window still draws its first frame, goes on drawing while nothing comes of
// the picture, and on SIGTERM quits normally with its save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "window_run.h"

namespace {

namespace fs = std::filesystem;
using window_test::BackgroundWindowRun;

const fs::path kAssets = PFAND_TEST_ASSETS_DIR;
// A tile of the main screen, bound with the whole game scene in the first frame.
const std::string kPicture = "icon_jobs";

std::string svgOfShapes(std::size_t bytes) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\" width=\"64\" height=\"64\">\n";
    for (int i = 0; svg.size() < bytes; ++i)
        svg += "<path d=\"M" + std::to_string(i % 64) + " " + std::to_string(i * 7 % 64) + " L" + std::to_string(i * 3 % 64) +
               " 60 L5 " + std::to_string(i * 11 % 64) + " Z\" fill=\"#3a7\"/>\n";
    return svg + "</svg>\n";
}

struct OddPicture {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool refused;  // logged once as a picture that cannot be drawn
};
// Names the case in test listings.
void PrintTo(const OddPicture& odd, std::ostream* out) { *out << odd.what; }

class OddPictureInTheWindow : public ::testing::TestWithParam<OddPicture> {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0) << "xvfb-run is missing: run scripts/bootstrap";
        dir_ = window_test::freshFolder(std::string("odd-picture-") + GetParam().what);
        // The shipped assets, but for the one picture.
        const fs::path assets = dir_ / "assets";
        fs::create_directories(assets / "pictures");
        for (const auto& item : fs::directory_iterator(kAssets))
            if (item.path().filename() != "pictures") fs::create_symlink(item.path(), assets / item.path().filename());
        for (const auto& item : fs::directory_iterator(kAssets / "pictures"))
            if (item.path().stem() != kPicture) fs::create_symlink(item.path(), assets / "pictures" / item.path().filename());
        GetParam().make(assets / "pictures" / (kPicture + ".svg"));
        // A new game's language, then a long wait after the first frames, ended by the signal.
        std::ofstream(dir_ / "script.txt") << "frames 2\npress Canvas/Spracheauswählen/Sprache0\nprint Stats.Geld\nwait 100000\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(OddPictureInTheWindow, TheWindowDrawsAndQuitsWithItsSave) {
    BackgroundWindowRun run(dir_, "--assets assets --data-dir data --script script.txt");
    // The print comes after the first frame was drawn.
    ASSERT_TRUE(run.waitForOutput("Stats.Geld = 1")) << run.log();
    ASSERT_TRUE(run.terminate());
    const auto status = run.waitForExit();
    ASSERT_TRUE(status.has_value()) << "no end after SIGTERM\n" << run.log();
    const std::string log = run.log();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << log;
    EXPECT_NE(log.find("Gespeichert"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "data" / "Geld3.txt")) << log;
    std::size_t reports = 0;
    for (auto at = log.find("picture " + kPicture + " could not be drawn"); at != std::string::npos;
         at = log.find("picture " + kPicture + " could not be drawn", at + 1))
        ++reports;
    EXPECT_EQ(reports, GetParam().refused ? 1u : 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, OddPictureInTheWindow,
    ::testing::Values(
        OddPicture{"Folder", [](const fs::path& p) { fs::create_directory(p); }, true},
        OddPicture{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
        OddPicture{"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, true},
        // A very large drawing: refused unread.
        OddPicture{"VeryLargeSvg", [](const fs::path& p) { std::ofstream(p) << svgOfShapes(3 << 20); }, true},
        // Just under the limit: many shapes, decoded beside the frames at a bounded size.
        OddPicture{"ManyShapes", [](const fs::path& p) { std::ofstream(p) << svgOfShapes(1000000); }, false},
        // A few hundred bytes that keep the rasteriser busy for hours.
        OddPicture{"EndlessDashes",
                   [](const fs::path& p) {
                       std::ofstream(p) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
                                           "<path d=\"M0 0 L100000 0\" stroke=\"#000\" stroke-dasharray=\"0.02 0.02\"/></svg>";
                   },
                   false},
        OddPicture{"Empty", [](const fs::path& p) { std::ofstream{p}; }, true},
        OddPicture{"Truncated",
                   [](const fs::path& p) {
                       const std::string whole = window_test::readText(kAssets / "pictures" / (kPicture + ".svg"));
                       std::ofstream(p) << whole.substr(0, whole.size() / 2);
                   },
                   false},
        OddPicture{"NotAnSvg", [](const fs::path& p) { std::ofstream(p) << "\x89PNG\r\n\x1a\n not a drawing"; }, true}),
    [](const auto& param) { return std::string(param.param.what); });

}  // namespace
