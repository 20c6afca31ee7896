// Under the runner's virtual clock a script sees the autosave as soon as the
// frames that started it have run, so the same script prints the same bytes on
// every run, however fast or busy the machine is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/usable_cores.h"

namespace {

// A save started by a command, a line logged by the next command, the 60 s
// autosave during a wait, and expect-log finding both saves.
constexpr const char* kScript = R"(frames 2
log
set Stats.Geld 4242
call savesystem.Save
call Aktionxy.Klickhunger
log
wait 62
log
expect-log info Gespeichert
expect-log info Gespeichert
expect-log info Gespeichert
print Stats.Geld
)";

constexpr const char* kOutput =
    "info game services: client activated\n"
    "info game services: local player signed in\n"
    "info Logged in successfully!\n"
    "info Gibt es nicht!\n"
    "info Gespeichert\n"
    "info Apfel2\n"
    "info Apfel1000\n"
    "info game services: achievement ACH_CASH_500_00001 unlocked\n"
    "info Gespeichert\n"
    "error: no log line since the last one expected contains \"info Gespeichert\"\n"
    "Stats.Geld = 4242\n";

constexpr int kRuns = 24;

std::string runOnce(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "script.txt") << kScript;
    const std::string command = std::string("'") + PFAND_BINARY + "' --headless --data-dir '" + (dir / "data").string() +
                                "' --script '" + (dir / "script.txt").string() + "' 2>&1 </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    ::pclose(pipe);
    return output;
}

TEST(DeterministicScript, TheSameScriptWithAnAutosavePrintsTheSameBytesOnEveryRun) {
    const auto root = std::filesystem::temp_directory_path() / ("pfand-deterministic-" + std::to_string(::getpid()));
    std::vector<std::string> outputs(kRuns);
    // A few runs side by side: a busy machine is where a race would show.
    const int lanes = static_cast<int>(std::clamp(testing_support::usableCores(), 2u, 4u));
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane)
        threads.emplace_back([&, lane] {
            for (int run = lane; run < kRuns; run += lanes)
                outputs[static_cast<std::size_t>(run)] = runOnce(root / ("run" + std::to_string(run)));
        });
    for (auto& thread : threads) thread.join();
    std::filesystem::remove_all(root);

    for (int run = 0; run < kRuns; ++run) EXPECT_EQ(outputs[static_cast<std::size_t>(run)], kOutput) << "run " << run;
}

}  // namespace
