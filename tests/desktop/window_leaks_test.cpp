// The sanitizer build's window runs check for leaks: the system libraries'
// own leaks are suppressed by name, so a run of the game passes, while the same
// run of a copy with a leak planted in code of ours fails and names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "window_run.h"

namespace {

TEST(WindowLeaks, ALeakOfOursFailsAWindowRunThatOtherwisePasses) {
#ifndef PFAND_PLANTED_LEAK_BINARY
    GTEST_SKIP() << "leaks are checked in the sanitizer build only";
#else
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0) << "xvfb-run is missing: run scripts/bootstrap";
    const auto script = window_test::freshFolder("leak-script") / "script.txt";
    std::ofstream(script) << "frames 2\nprint Stats.Geld\n";

    const auto game = window_test::runInWindow("leak-none", script.string(), "1280x1024x24");
    EXPECT_TRUE(game.succeeded) << game.log;
    EXPECT_EQ(game.log.find("LeakSanitizer"), std::string::npos) << game.log;

    const auto planted = window_test::runInWindow("leak-planted", script.string(), "1280x1024x24", PFAND_PLANTED_LEAK_BINARY);
    EXPECT_NE(planted.log.find("Stats.Geld = 1"), std::string::npos) << planted.log;  // it played all the same
    EXPECT_FALSE(WIFEXITED(planted.status) && WEXITSTATUS(planted.status) == 0) << planted.log;
    EXPECT_NE(planted.log.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << planted.log;
    EXPECT_NE(planted.log.find("planted_leak.cpp"), std::string::npos) << planted.log;

    for (const auto& dir : {game.dir, planted.dir, script.parent_path()}) std::filesystem::remove_all(dir);
#endif
}

}  // namespace
