// Two real games started together on one data folder, a few hundred times: one
// owns the folder and the other ends at once (status 1, "already running"), or
// they happen to run one after the other. Either way no start loads a mixture of
// two saves, and no quit save is lost: every game that ran loaded the save of the
// game that ran before it, and the folder ends with the save of the last one.
// Nothing here depends on how the two starts fall in time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "persistence/save_file_io.h"
#include "platform/settings.h"
#include "support/child_process.h"
#include "support/usable_cores.h"

namespace {

constexpr int kRounds = 240;
// Pairs side by side, each pair on its own folder: two on a small machine (a game
// mostly waits for its files), four where there is room.
const int kLanes = static_cast<int>(std::clamp(testing_support::usableCores(), 2u, 4u));

std::optional<std::string> valueAfter(const std::string& output, const std::string& name) {
    const auto at = output.find(name + " = ");
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + name.size() + 3;
    return output.substr(start, output.find('\n', start) - start);
}

// Linked values that one game sets together: any two from different saves disagree.
std::string linkedValues(std::int64_t n) {
    std::ostringstream s;
    s << "set Stats.Geld " << n << "\nset Stats.SicherheitsGeld " << -n << "\nset levelmanager.Level " << n + 2
      << "\nset Inventorymanage.Namemerken \"n" << n << "\"\nset TowerBuild.Name \"t" << n << "\"\n";
    return s.str();
}

// The N whose linked values the output shows, or why it shows no whole save.
struct Loaded {
    std::optional<std::int64_t> n;
    std::string problem;
};

Loaded judge(const std::string& output) {
    const auto geld = valueAfter(output, "Stats.Geld");
    const auto guard = valueAfter(output, "Stats.SicherheitsGeld");
    const auto level = valueAfter(output, "levelmanager.Level");
    const auto name = valueAfter(output, "Inventorymanage.Namemerken");
    const auto tower = valueAfter(output, "TowerBuild.Name");
    if (!geld || !guard || !level || !name || !tower) return {std::nullopt, "the game printed no values"};
    const std::int64_t n = std::stoll(*geld);
    if (*guard != std::to_string(-n) || *level != std::to_string(n + 2) || *name != "\"n" + std::to_string(n) + "\"" ||
        *tower != "\"t" + std::to_string(n) + "\"")
        return {std::nullopt, "a mixed load: " + *geld + " " + *guard + " " + *level + " " + *name + " " + *tower};
    return {n, {}};
}

const std::string kPrints =
    "print Stats.Geld\nprint Stats.SicherheitsGeld\nprint levelmanager.Level\nprint Inventorymanage.Namemerken\n"
    "print TowerBuild.Name\n";

std::vector<std::string> gameArgs(const std::filesystem::path& dir, const std::filesystem::path& script) {
    return {PFAND_BINARY, "--headless", "--data-dir", (dir / "data").string(), "--script", script.string()};
}

// The JSON text saved under the key in the lane's folder (the lanes share no data folder setting).
std::string savedJson(const std::filesystem::path& dir, const std::string& key) {
    static const persistence::SaveFormat format{true, platform::settings().textOr("save_password", "")};
    const auto read = persistence::readSaveFile(dir / "data" / key, format);
    return read.json ? *read.json : "unreadable: " + read.reason;
}

struct Ran {
    int status = -1;
    std::string output;
};

std::vector<std::string> runLane(const std::filesystem::path& dir, int rounds) {
    std::vector<std::string> failures;
    const auto fail = [&](int round, const std::string& why, const std::string& output = {}) {
        failures.push_back("round " + std::to_string(round) + ": " + why + (output.empty() ? "" : "\n" + output));
    };
    // A continued game with the linked values of 0, so that a quit saves.
    std::ofstream(dir / "setup.txt") << "frames 2\npress Canvas/Spracheauswählen/Sprache0\n" << linkedValues(0);
    testing_support::ChildProcess setup(gameArgs(dir, dir / "setup.txt"));
    if (setup.wait() != 0) return {"the first game failed: " + setup.output};
    std::int64_t saved = 0;
    for (int round = 1; round <= rounds; ++round) {
        const std::int64_t own[2] = {round * 2, round * 2 + 1};
        for (int slot = 0; slot < 2; ++slot)
            std::ofstream(dir / ("game" + std::to_string(slot) + ".txt")) << "frames 2\n" << kPrints << linkedValues(own[slot]) << "quit\n";
        Ran ran[2];
        {
            testing_support::ChildProcess a(gameArgs(dir, dir / "game0.txt"));
            testing_support::ChildProcess b(gameArgs(dir, dir / "game1.txt"));
            ran[0].status = a.wait();
            ran[1].status = b.wait();
            ran[0].output = a.output;
            ran[1].output = b.output;
        }
        // Each game either ran (and then loaded whole values) or was turned away.
        std::optional<std::int64_t> loaded[2];
        for (int slot = 0; slot < 2; ++slot) {
            const Ran& r = ran[slot];
            if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1 && r.output.find("already running") != std::string::npos) {
                if (r.output.find(" = ") != std::string::npos) fail(round, "a refused game played", r.output);
                continue;
            }
            if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) {
                fail(round, "a game failed", r.output);
                continue;
            }
            const Loaded found = judge(r.output);
            if (!found.problem.empty()) fail(round, found.problem, r.output);
            loaded[slot] = found.n;
        }
        // The games that ran form one line: each loaded what the one before it saved on quit.
        std::int64_t expected = saved;
        int played = 0;
        for (int step = 0; step < 2; ++step) {
            for (int slot = 0; slot < 2; ++slot) {
                if (loaded[slot] && *loaded[slot] == expected) {
                    expected = own[slot];
                    loaded[slot].reset();
                    ++played;
                    break;
                }
            }
        }
        for (int slot = 0; slot < 2; ++slot)
            if (loaded[slot]) fail(round, "a game loaded " + std::to_string(*loaded[slot]) + ", not the last quit save");
        if (played == 0 && failures.empty()) fail(round, "neither game ran");
        saved = expected;
        // What the next round will load must be that last quit save.
        if (savedJson(dir, "Geld3.txt") != std::to_string(saved) || savedJson(dir, "Name") != "\"t" + std::to_string(saved) + "\"")
            fail(round, "the folder does not hold the last quit save " + std::to_string(saved));
        if (failures.size() > 5) break;
    }
    return failures;
}

TEST(TwoGames, NeverAMixedLoadAndNeverALostQuitSave) {
    platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
    std::string pattern = (std::filesystem::temp_directory_path() / "pfand-two-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    std::vector<std::vector<std::string>> results(static_cast<std::size_t>(kLanes));
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kLanes; ++lane) {
        const auto dir = root / ("lane" + std::to_string(lane));
        std::filesystem::create_directories(dir);
        const int rounds = (kRounds + kLanes - 1) / kLanes;
        lanes.emplace_back([&results, lane, dir, rounds] { results[static_cast<std::size_t>(lane)] = runLane(dir, rounds); });
    }
    for (auto& lane : lanes) lane.join();
    for (const auto& lane : results)
        for (const auto& failure : lane) ADD_FAILURE() << failure;
    std::filesystem::remove_all(root);
}

}  // namespace
