// The real program, run twice on one data folder: the first code is not kept
// between runs, so it is accepted again after a restart.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string runGame(const std::filesystem::path& dir, const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    const std::string command = std::string("'") + PFAND_BINARY + "' --headless --data-dir '" + (dir / "data").string() +
                                "' --script '" + (dir / "script.txt").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return output;
}

TEST(Restart, QuirlIsAcceptedAgainAfterARestart) {
    const auto dir = std::filesystem::temp_directory_path() / ("pfand-items-restart-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The wait lets an autosave write whatever it keeps before the program ends.
    // The first run is a new game: its language panel is put away as a press would.
    const std::string script = R"(frames 2
set FirstSteps.Anleitunggesehen true
set Canvas/Spracheauswählen shown=false
set Canvas/Codes shown=true
frames 1
type Canvas/Codes/Codefeld Quirl
frames 1
press Canvas/Codes/Bestaetigen
print codemanager.Quirlerstmal
wait 61
log
)";
    for (int run = 1; run <= 2; ++run) {
        const std::string output = runGame(dir, script);
        EXPECT_NE(output.find("codemanager.Quirlerstmal = false"), std::string::npos) << "run " << run << ":\n" << output;
        EXPECT_NE(output.find("info Geheimcode eingelöst"), std::string::npos) << "run " << run << ":\n" << output;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
