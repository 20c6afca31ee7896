// A restore or an import killed with SIGKILL at any moment leaves one whole
// game: the save tool's import and restore and the game's own import, killed
// before their batch (while the backup of the game there is written), while the
// batch is written and inside its commit. After every kill the next process
// finds every key readable and the linked values of one game, the old one or
// the new one, and every backup whole.
//
// As in the autosave kill test, each kill is aimed by what the process is doing
// (the batch's steps in the data folder), at a random point of that moment's
// length as measured on this machine, so the kills land alike on 2 cores as on 15.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Stats.h"
#include "core/levelmanager.h"
#include "items/Inventorymanage.h"
#include "persistence/save_bundle.h"
#include "persistence/save_worker.h"
#include "save_batch_watch.h"
#include "support/child_process.h"
#include "support/usable_cores.h"

namespace {

using crash_test::BatchStep;
using crash_test::SaveBatchWatch;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kKills = 60;
const int kLanes = static_cast<int>(std::clamp(testing_support::usableCores(), 2u, 4u));
const int kKillsPerLane = (kKills + kLanes - 1) / kLanes;

enum class Kind { toolImport, toolRestore, gameImport };
constexpr std::array kKinds{Kind::toolImport, Kind::toolRestore, Kind::gameImport};
enum class Moment { beforeBatch, writingBatch, insideCommit };
constexpr std::array kMoments{Moment::beforeBatch, Moment::writingBatch, Moment::insideCommit};

// The number of the game that run i puts in place.
std::int64_t gameOf(int run) { return run * 1000 + 7; }

// The game of number n: its linked values tell a whole game from a mixture.
std::string bundleOf(std::int64_t n) {
    Stats::Geld = n;
    Stats::SicherheitsGeld = -n;
    levelmanager::Level = static_cast<std::int32_t>(n % 1000 + 2);
    levelmanager::XP = 0;
    Inventorymanage::Namemerken = "n" + std::to_string(n);
    return *persistence::writeBundle(persistence::takeSnapshot(), 1'772'360'100 + n).text;
}

std::optional<std::string> valueIn(const std::string& check, const std::string& key) {
    const auto at = check.find(key + "\t");
    if (at == std::string::npos) return std::nullopt;
    const auto line = check.substr(at, check.find('\n', at) - at);
    return line.substr(line.rfind('\t') + 1);
}

// Which game the folder holds, as a new process finds it; a problem when it is no whole game.
struct Found {
    std::optional<std::int64_t> n;
    std::string problem;
};

Found judge(const std::filesystem::path& data) {
    Found found;
    testing_support::ChildProcess check({PFAND_BINARY, "save", "--data-dir", data.string(), "check"});
    const int status = check.wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        found.problem = "a key is missing or unreadable:\n" + check.output;
        return found;
    }
    const auto geld = valueIn(check.output, "Geld3.txt"), guard = valueIn(check.output, "Anticheat3.txt");
    const auto level = valueIn(check.output, "Level3.txt"), name = valueIn(check.output, "Namemerken.txt");
    if (!geld || !guard || !level || !name) {
        found.problem = "check printed no values:\n" + check.output;
        return found;
    }
    const std::int64_t n = std::stoll(*geld);
    if (*guard != std::to_string(-n) || *level != std::to_string(n % 1000 + 2) || *name != "\"n" + std::to_string(n) + "\"")
        found.problem = "a mixture of two games: " + *geld + " " + *guard + " " + *level + " " + *name;
    found.n = n;
    testing_support::ChildProcess backups({PFAND_BINARY, "save", "--data-dir", data.string(), "backups"});
    backups.wait();
    if (backups.output.find("damaged") != std::string::npos) found.problem += "a backup is not whole:\n" + backups.output;
    return found;
}

// The command that puts the bundle's game in place of the one in data.
std::vector<std::string> commandFor(Kind kind, const std::filesystem::path& dir, const std::filesystem::path& data,
                                    const std::filesystem::path& bundle) {
    switch (kind) {
        case Kind::toolImport: return {PFAND_BINARY, "save", "--data-dir", data.string(), "import", bundle.string()};
        case Kind::toolRestore: {
            // The bundle as a backup of the folder's.
            const auto name = "backup-20300101T000000Z.json";
            std::filesystem::create_directories(data / "backups");
            std::filesystem::copy_file(bundle, data / "backups" / name, std::filesystem::copy_options::overwrite_existing);
            return {PFAND_BINARY, "save", "--data-dir", data.string(), "restore", name};
        }
        case Kind::gameImport: {
            const auto script = dir / "import.txt";
            std::ofstream(script) << "frames 2\ndrop " << bundle.string() << "\npress Canvas/Spielstand/Bestaetigen/Ja\nframes 2\n";
            return {PFAND_BINARY, "--headless", "--data-dir", data.string(), "--script", script.string()};
        }
    }
    return {};
}

struct LaneResult {
    int kills = 0;
    std::array<int, kMoments.size()> killsAt{};
    std::array<int, 2> landedOn{};  // old game, new game
    std::vector<std::string> failures;
};

LaneResult runLane(const std::filesystem::path& dir, unsigned seed, const std::vector<std::string>& bundles) {
    LaneResult result;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pickPoint(0.0, 1.0);
    const auto data = dir / "data";
    std::filesystem::create_directories(data);
    // How long each moment lasts here, as last measured.
    std::array<Clock::duration, kMoments.size()> lengths{};
    std::int64_t current = -1;
    // A whole game to start from.
    std::ofstream(dir / "start.json") << bundles[0];
    testing_support::ChildProcess first({PFAND_BINARY, "save", "--data-dir", data.string(), "import", (dir / "start.json").string()});
    if (first.wait() != 0) {
        result.failures.push_back("the first import failed: " + first.output);
        return result;
    }
    current = gameOf(0);
    for (int run = 1; run <= kKillsPerLane; ++run) {
        const std::string where = "run " + std::to_string(run) + ": ";
        const std::int64_t next = gameOf(run);
        const auto bundle = dir / "next.json";
        std::ofstream(bundle, std::ios::trunc) << bundles[static_cast<std::size_t>(run)];
        const Kind kind = kKinds[static_cast<std::size_t>(run) % kKinds.size()];
        const Moment wanted = kMoments[static_cast<std::size_t>(run / 3) % kMoments.size()];
        const auto command = commandFor(kind, dir, data, bundle);

        SaveBatchWatch watch(data);
        if (!watch.ok()) {
            result.failures.push_back(where + "cannot watch the data folder");
            return result;
        }
        const auto started = Clock::now();
        testing_support::ChildProcess child(command);
        // Follows the batch's steps up to the wanted moment, measuring them on the way.
        Moment now = Moment::beforeBatch;
        auto entered = started;
        bool ended = false;
        const auto step = [&](std::optional<BatchStep> seen) {
            if (!seen) return;
            const auto at = Clock::now();
            if (*seen == BatchStep::staging && now == Moment::beforeBatch) {
                lengths[0] = at - entered;
                now = Moment::writingBatch;
            } else if (*seen == BatchStep::commitBegun && now == Moment::writingBatch) {
                lengths[1] = at - entered;
                now = Moment::insideCommit;
            } else if (*seen == BatchStep::commitEnded) {
                lengths[2] = at - entered;
                ended = true;
            } else {
                return;
            }
            entered = at;
        };
        while (now != wanted && !ended) {
            auto seen = watch.next(testing_support::ChildProcess::kHangLimit);
            if (!seen) break;
            step(seen);
        }
        const auto until = entered + std::chrono::duration_cast<Clock::duration>(lengths[static_cast<std::size_t>(wanted)] * pickPoint(random));
        while (!ended && now == wanted && Clock::now() < until) {
            const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
            step(watch.next(std::max(left, milliseconds(0))));
        }
        child.signal(SIGKILL);
        const int status = child.wait();
        if (WIFSIGNALED(status)) {
            ++result.kills;
            ++result.killsAt[static_cast<std::size_t>(now)];
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            result.failures.push_back(where + "the replacement failed: " + child.output);
        }
        const Found found = judge(data);
        if (!found.problem.empty()) result.failures.push_back(where + found.problem);
        if (found.n && *found.n != current && *found.n != next)
            result.failures.push_back(where + "the folder holds game " + std::to_string(*found.n) + ", neither the old nor the new");
        if (found.n) {
            ++result.landedOn[*found.n == next ? 1 : 0];
            current = *found.n;
        }
    }
    return result;
}

TEST(ReplaceKill, ARestoreOrImportKilledAtAnyMomentLeavesOneWholeGame) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pfand-replace-kill-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    std::vector<std::string> bundles;
    for (int run = 0; run <= kKillsPerLane; ++run) bundles.push_back(bundleOf(gameOf(run)));
    std::vector<LaneResult> results(kLanes);
    std::vector<std::thread> lanes;
    const unsigned seed = std::random_device{}();
    for (int lane = 0; lane < kLanes; ++lane) {
        const auto dir = root / ("lane" + std::to_string(lane));
        std::filesystem::create_directories(dir);
        lanes.emplace_back([&, lane, dir] { results[static_cast<std::size_t>(lane)] = runLane(dir, seed + static_cast<unsigned>(lane), bundles); });
    }
    for (auto& lane : lanes) lane.join();

    int kills = 0;
    std::array<int, kMoments.size()> killsAt{};
    std::array<int, 2> landedOn{};
    for (const auto& r : results) {
        kills += r.kills;
        for (std::size_t m = 0; m < kMoments.size(); ++m) killsAt[m] += r.killsAt[m];
        landedOn[0] += r.landedOn[0];
        landedOn[1] += r.landedOn[1];
        for (const auto& failure : r.failures) ADD_FAILURE() << failure << " (seed " << seed << ")";
    }
    const std::string spread = std::to_string(kills) + " kills: " + std::to_string(killsAt[0]) + " before the batch, " +
                               std::to_string(killsAt[1]) + " while writing it, " + std::to_string(killsAt[2]) +
                               " inside its commit; " + std::to_string(landedOn[0]) + " kept the old game, " +
                               std::to_string(landedOn[1]) + " had the new one";
    std::cout << spread << '\n';
    EXPECT_GE(kills, kKills * 3 / 4) << spread;
    for (std::size_t m = 0; m < kMoments.size(); ++m) EXPECT_GT(killsAt[m], 0) << spread;
    EXPECT_GT(landedOn[0], 0) << spread;
    std::filesystem::remove_all(root);
}

}  // namespace
