// The real game, killed with SIGKILL at random moments while it keeps changing
// linked values and autosaving: after every kill the next start finds exactly one
// complete autosave (the linked values agree, no key is missing or unreadable),
// never an older one than before. Several games run side by side, each on its own
// data folder, to reach a few hundred kills in about a minute or two.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace {

constexpr int kKills = 200;
// Games side by side: two on a small machine, four where there is room.
const int kLanes = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
const int kKillsPerLane = (kKills + kLanes - 1) / kLanes + 2;
constexpr std::int64_t kRunStride = 1'000'000;

// What a start found: nothing (no autosave yet) or the N of one autosave.
struct Found {
    std::optional<std::int64_t> n;
    std::string problem;  // empty when the state is sound
};

std::optional<std::string> valueAfter(const std::string& output, const std::string& name) {
    const auto at = output.find(name + " = ");
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + name.size() + 3;
    return output.substr(start, output.find('\n', start) - start);
}

Found judge(const std::string& output) {
    Found found;
    const auto geld = valueAfter(output, "Stats.Geld");
    const auto guard = valueAfter(output, "Stats.SicherheitsGeld");
    const auto level = valueAfter(output, "levelmanager.Level");
    const auto name = valueAfter(output, "Inventorymanage.Namemerken");
    if (!geld || !guard || !level || !name) {
        found.problem = "the start printed no values";
        return found;
    }
    if (output.find("info Gibt es nicht!") != std::string::npos) {
        // No autosave has finished yet: the start values of a new game.
        if (*geld != "1" || *guard != "0" || *level != "1" || *name != "null")
            found.problem = "a new game with values " + *geld + " " + *guard + " " + *level + " " + *name;
        return found;
    }
    if (output.find("info Jo Exsistiert!") == std::string::npos) {
        found.problem = "neither a new nor a continued game";
        return found;
    }
    // Every key loads: the load warns about nothing. The store's own line about
    // finishing or dropping the killed batch is what it should say.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const bool recovery = line.starts_with("warning SaveStore: completed an interrupted save") ||
                              line.starts_with("warning SaveStore: dropped an interrupted save");
        if ((line.starts_with("warning ") || line.starts_with("error ")) && !recovery) {
            found.problem = "the load warned: " + line;
            return found;
        }
    }
    const std::int64_t n = std::stoll(*geld);
    if (*guard != std::to_string(-n) || *level != std::to_string(n % kRunStride + 2) || *name != "\"n" + std::to_string(n) + "\"")
        found.problem = "the linked values disagree: " + *geld + " " + *guard + " " + *level + " " + *name;
    found.n = n;
    return found;
}

// One game's script: print what the start found, then keep changing the linked
// values together and let a whole autosave period pass after each change.
std::string script(std::int64_t base) {
    std::ostringstream s;
    s << "frames 2\nlog\nprint Stats.Geld\nprint Stats.SicherheitsGeld\nprint levelmanager.Level\n"
         "print Inventorymanage.Namemerken\nprint savesystem.interger\n";
    for (std::int64_t i = 0; i < 400; ++i) {
        const std::int64_t n = base + i;
        s << "set Stats.Geld " << n << "\nset Stats.SicherheitsGeld " << -n << "\nset levelmanager.Level " << (n % kRunStride + 2)
          << "\nset Inventorymanage.Namemerken \"n" << n << "\"\nwait 61\n";
    }
    return s.str();
}

struct LaneResult {
    int kills = 0;
    int continued = 0;
    std::vector<std::string> failures;
};

LaneResult runLane(const std::filesystem::path& dir, unsigned seed) {
    LaneResult result;
    std::mt19937 random(seed);
    // An autosave period (61 s of game time) takes a few hundred milliseconds here,
    // so the kills land before, during and after the writing of a batch.
    std::uniform_int_distribution<int> killAfterMs(0, 600);
    std::optional<std::int64_t> lastN;
    for (int run = 1; run <= kKillsPerLane + 1; ++run) {
        const auto scriptFile = dir / ("script" + std::to_string(run % 2) + ".txt");
        std::ofstream(scriptFile) << script(run * kRunStride);
        testing_support::ChildProcess game(
            {PFAND_BINARY, "--headless", "--data-dir", (dir / "data").string(), "--script", scriptFile.string()});
        if (!game.waitFor("savesystem.interger = ")) {
            result.failures.push_back("run " + std::to_string(run) + ": no start output: " + game.output);
            return result;
        }
        const Found found = judge(game.output);
        if (!found.problem.empty())
            result.failures.push_back("run " + std::to_string(run) + ": " + found.problem + "\n" + game.output.substr(0, 2000));
        if (found.n) {
            ++result.continued;
            if (lastN && *found.n < *lastN) result.failures.push_back("run " + std::to_string(run) + ": an older autosave came back");
            lastN = found.n;
        } else if (lastN) {
            result.failures.push_back("run " + std::to_string(run) + ": the save was lost");
        }
        if (run > kKillsPerLane) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        game.signal(SIGKILL);
        const int status = game.wait();
        if (WIFSIGNALED(status)) ++result.kills;
    }
    return result;
}

TEST(AutosaveKill, EveryStartAfterAKillFindsOneWholeAutosave) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pfand-kill-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    std::vector<LaneResult> results(kLanes);
    std::vector<std::thread> lanes;
    const unsigned seed = std::random_device{}();
    for (int lane = 0; lane < kLanes; ++lane) {
        const auto dir = root / ("lane" + std::to_string(lane));
        std::filesystem::create_directories(dir);
        lanes.emplace_back([&results, lane, dir, seed] { results[static_cast<std::size_t>(lane)] = runLane(dir, seed + static_cast<unsigned>(lane)); });
    }
    for (auto& lane : lanes) lane.join();

    int kills = 0, continued = 0;
    for (const auto& r : results) {
        kills += r.kills;
        continued += r.continued;
        for (const auto& failure : r.failures) ADD_FAILURE() << failure << " (seed " << seed << ")";
    }
    EXPECT_GE(kills, kKills);
    // Most starts continue a game: the kills land across the autosaves, not only before the first.
    EXPECT_GT(continued, kills / 2);

    // The save tool agrees: every key of every lane is there and readable.
    for (int lane = 0; lane < kLanes; ++lane) {
        testing_support::ChildProcess tool(
            {PFAND_BINARY, "save", "--data-dir", (root / ("lane" + std::to_string(lane)) / "data").string(), "check"});
        const int status = tool.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tool.output;
    }
    std::filesystem::remove_all(root);
}

}  // namespace
