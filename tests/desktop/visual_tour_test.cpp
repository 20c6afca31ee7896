// The visual tour: the real program in a window under Xvfb plays tour.txt, a
// walk through every screen and the main situations, and writes a screenshot
// at each stop. The run must succeed and no screenshot may be blank.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "window_run.h"

namespace {

// The names come from the very tour file the program plays, so a stop added there is checked here
// without a change to the test.
std::vector<std::string> shotsOfTheTour() {
    std::vector<std::string> shots;
    std::ifstream tour(PFAND_TOUR_FILE);
    std::string line;
    // The prefix with its blank is five characters, so "shot menu.png" yields "menu.png"; rfind
    // from position 0 matches at the start of the line and nowhere else.
    while (std::getline(tour, line))
        if (line.rfind("shot ", 0) == 0) shots.push_back(line.substr(5));
    return shots;
}

// Counts on a converted 32-bit copy, so the loop can read pixels the same way whatever depth the
// PNG was loaded with. The copy is freed here; the picture stays the caller's.
std::size_t distinctColours(SDL_Surface* picture) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0);
    std::set<Uint32> colours;
    for (int y = 0; y < rgb->h; ++y) {
        // The pitch is in bytes and may exceed the width in pixels, so the row offset is added to
        // a byte pointer before the cast to Uint32.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch);
        // RGB888 leaves the top byte of each pixel unused; masking it keeps one colour from
        // counting twice.
        for (int x = 0; x < rgb->w; ++x) colours.insert(row[x] & 0xFFFFFF);
    }
    SDL_FreeSurface(rgb);
    return colours.size();
}

using window_test::runInWindow;
using window_test::WindowRun;

class VisualTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0) << "xvfb-run is missing: run scripts/bootstrap";
    }
};

TEST_F(VisualTest, EveryStopOfTheTourIsDrawn) {
    const WindowRun run = runInWindow("tour", PFAND_TOUR_FILE, "1280x1024x24");
    ASSERT_TRUE(run.succeeded) << run.log;
    const auto shots = shotsOfTheTour();
    // An unreadable or empty tour file would give no names, and the loop below would pass without
    // checking a picture.
    ASSERT_GE(shots.size(), 10u);
    for (const auto& shot : shots) {
        SDL_Surface* picture = IMG_Load((run.dir / shot).c_str());
        ASSERT_NE(picture, nullptr) << shot << ": " << IMG_GetError();
        EXPECT_EQ(picture->w, 540) << shot;
        EXPECT_EQ(picture->h, 960) << shot;
        // A blank or single-colour window has a handful; text alone brings dozens.
        EXPECT_GT(distinctColours(picture), 40u) << shot;
        SDL_FreeSurface(picture);
    }
    std::filesystem::remove_all(run.dir);
}

// Returns 0xRRGGBB; x and y must lie inside the picture.
Uint32 pixelAt(SDL_Surface* picture, int x, int y) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0);
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch);
    const Uint32 pixel = row[x] & 0xFFFFFF;
    SDL_FreeSurface(rgb);
    return pixel;
}

TEST_F(VisualTest, AResizedWindowScalesTheCanvasAndLetterboxesIt) {
    const auto script = std::filesystem::temp_directory_path() / ("pfand-resize-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program opens it.
    std::ofstream(script) << "frames 2\nwindow 1000 960\nshot wide.png\nwindow 1080 1920\nshot double.png\n";
    const WindowRun run = runInWindow("resize", script.string(), "2200x2000x24");
    std::filesystem::remove(script);
    ASSERT_TRUE(run.succeeded) << run.log;

    SDL_Surface* wide = IMG_Load((run.dir / "wide.png").c_str());
    ASSERT_NE(wide, nullptr) << IMG_GetError();
    EXPECT_EQ(wide->w, 1000);
    // Bars of the theme's letterbox colour beside the canvas, the canvas between them.
    EXPECT_EQ(pixelAt(wide, 100, 480), 0x10141Du);
    EXPECT_EQ(pixelAt(wide, 900, 480), 0x10141Du);
    // At 1000x960 the 540x960 canvas keeps its scale and leaves 460 columns, 230 on each side. It
    // covers x 230 to 769, so 100 and 900 fall in the bars while 235 and 765 lie just inside the
    // canvas.
    EXPECT_NE(pixelAt(wide, 235, 945), 0x10141Du);
    EXPECT_NE(pixelAt(wide, 765, 945), 0x10141Du);
    SDL_FreeSurface(wide);

    SDL_Surface* twice = IMG_Load((run.dir / "double.png").c_str());
    ASSERT_NE(twice, nullptr) << IMG_GetError();
    // 1080x1920 is exactly twice 540x960, so the canvas fills this window without bars.
    EXPECT_EQ(twice->w, 1080);
    EXPECT_EQ(twice->h, 1920);
    EXPECT_GT(distinctColours(twice), 40u);
    SDL_FreeSurface(twice);
    std::filesystem::remove_all(run.dir);
}

}  // namespace

namespace {

// Without a display the one program plays in the terminal, the same script
// with the same meaning (and no window-only command).
TEST(WithoutADisplay, TheProgramPlaysInTheTerminal) {
    const auto dir = std::filesystem::temp_directory_path() / ("pfand-nodisplay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "script.txt") << "frames 2\nprint Stats.Geld\n";
    // One run has no DISPLAY at all, the other names a display number without a server expected
    // behind it. WAYLAND_DISPLAY is removed in both, or a desktop session could still offer a
    // window.
    for (const char* display : {"env -u DISPLAY -u WAYLAND_DISPLAY", "env -u WAYLAND_DISPLAY DISPLAY=:4711"}) {
        const std::string command = std::string(display) + " '" PFAND_BINARY "' --data-dir '" + (dir / "data").string() +
                                    "' --script '" + (dir / "script.txt").string() + "' > '" + (dir / "out.txt").string() +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream outFile(dir / "out.txt");
        const std::string out((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << display << "\n" << out;
        EXPECT_NE(out.find("Stats.Geld = 1"), std::string::npos) << display << "\n" << out;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
