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

namespace {

std::vector<std::string> shotsOfTheTour() {
    std::vector<std::string> shots;
    std::ifstream tour(PFAND_TOUR_FILE);
    std::string line;
    while (std::getline(tour, line))
        if (line.rfind("shot ", 0) == 0) shots.push_back(line.substr(5));
    return shots;
}

std::size_t distinctColours(SDL_Surface* picture) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0);
    std::set<Uint32> colours;
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) colours.insert(row[x] & 0xFFFFFF);
    }
    SDL_FreeSurface(rgb);
    return colours.size();
}

TEST(VisualTour, EveryStopIsDrawn) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0) << "xvfb-run is missing: run scripts/bootstrap";
    const auto dir = std::filesystem::temp_directory_path() / ("pfand-tour-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The software renderer needs no GPU; no sound card either. The X server's
    // and SDL's own libraries keep allocations to the end, which the leak
    // checker would count against us; the unit tests check our code for leaks.
    const std::string command = "cd '" + dir.string() +
                                "' && SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
                                "xvfb-run -a -s '-screen 0 1280x1024x24' '" PFAND_BINARY "' --data-dir data --script '" PFAND_TOUR_FILE
                                "' > run.log 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream logFile(dir / "run.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("error: "), std::string::npos) << log;

    const auto shots = shotsOfTheTour();
    ASSERT_GE(shots.size(), 10u);
    for (const auto& shot : shots) {
        SDL_Surface* picture = IMG_Load((dir / shot).c_str());
        ASSERT_NE(picture, nullptr) << shot << ": " << IMG_GetError();
        EXPECT_EQ(picture->w, 540) << shot;
        EXPECT_EQ(picture->h, 960) << shot;
        // A blank or single-colour window has a handful; text alone brings dozens.
        EXPECT_GT(distinctColours(picture), 40u) << shot;
        SDL_FreeSurface(picture);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
