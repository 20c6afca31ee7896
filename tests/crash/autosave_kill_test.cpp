// The real game, killed with SIGKILL while it keeps changing linked values and
// autosaving: after every kill the next start finds exactly one complete
// autosave (the linked values agree, no key is missing or unreadable), never an
// older one than before. Several games run side by side, each on its own data
// folder.
//
// Each kill is timed by what the game is doing, not by the clock: the test
// watches the data folder for the steps of the autosave batch and aims each kill
// at one moment (before the first autosave of a run, while the batch is being
// written, inside its commit, between two autosaves), at a random point of that
// moment's length as measured on this machine. It stops the game there, reads
// what the folder says the game was doing, and kills it; a stop that missed its
// moment (the machine was quicker or slower than measured) lets the game go on
// and aims again at the next autosave. So the kills land where they should on 2
// cores as on 15, idle or busy.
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

#include "save_batch_watch.h"
#include "support/child_process.h"
#include "support/usable_cores.h"

namespace {

using crash_test::BatchStep;
using crash_test::SaveBatchWatch;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kKills = 200;
// Games side by side: two on a small machine, four where there is room.
const int kLanes = static_cast<int>(std::clamp(testing_support::usableCores(), 2u, 4u));
const int kKillsPerLane = (kKills + kLanes - 1) / kLanes + 2;
constexpr std::int64_t kRunStride = 1'000'000;
// A stop that misses its moment aims again at the next autosave, this many times.
constexpr int kAimsPerKill = 4;

// Where a kill can land.
enum class Moment { beforeFirstAutosave, writingBatch, insideCommit, betweenAutosaves };
constexpr std::array kMoments{Moment::beforeFirstAutosave, Moment::writingBatch, Moment::insideCommit,
                              Moment::betweenAutosaves};
const char* nameOf(Moment moment) {
    switch (moment) {
        case Moment::beforeFirstAutosave: return "before the first autosave";
        case Moment::writingBatch: return "while writing the batch";
        case Moment::insideCommit: return "inside the commit";
        case Moment::betweenAutosaves: return "between autosaves";
    }
    return "";
}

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

// How long each moment lasts on this machine now, as last seen in this lane;
// zero until seen (a kill then aims at the moment's very start).
struct Lengths {
    Clock::duration untilFirstAutosave{}, writing{}, commit{}, between{};
    Clock::duration of(Moment moment) const {
        switch (moment) {
            case Moment::beforeFirstAutosave: return untilFirstAutosave;
            case Moment::writingBatch: return writing;
            case Moment::insideCommit: return commit;
            case Moment::betweenAutosaves: return between;
        }
        return {};
    }
};

// Follows one game's batches through the data folder and measures their steps.
class BatchFollower {
public:
    BatchFollower(const std::filesystem::path& data, Lengths& lengths) : watch_(data), lengths_(lengths) {}

    bool ok() const { return watch_.ok(); }

    // What the game is doing now, by the last step read.
    Moment moment() const {
        switch (watch_.last().value_or(BatchStep::commitEnded)) {
            case BatchStep::staging: return Moment::writingBatch;
            case BatchStep::commitBegun: return Moment::insideCommit;
            case BatchStep::commitEnded: break;
        }
        return batches_ == 0 ? Moment::beforeFirstAutosave : Moment::betweenAutosaves;
    }

    // Reads steps until the game enters moment. False when it cannot any more
    // (the first autosave has begun), and when it takes longer than a hang.
    bool waitUntil(Moment wanted) {
        if (wanted == Moment::beforeFirstAutosave) return moment() == wanted;
        while (moment() != wanted) {
            auto step = watch_.next(testing_support::ChildProcess::kHangLimit);
            if (!step) {
                hung_ = true;
                return false;
            }
            record(*step);
        }
        return true;
    }
    bool hung() const { return hung_; }
    // Reads the steps that arrive until the time, or until the moment is over.
    void readUntil(Clock::time_point until) {
        const Moment now = moment();
        while (moment() == now) {
            const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
            if (left.count() <= 0) return;
            if (auto step = watch_.next(left)) record(*step);
        }
    }
    // Reads what is left (the game is stopped, so nothing more comes).
    void drain() {
        while (auto step = watch_.next(milliseconds(0))) record(*step);
    }
    Clock::time_point enteredAt() const { return entered_; }

private:
    void record(BatchStep step) {
        const auto now = Clock::now();
        switch (step) {
            case BatchStep::staging:
                if (batches_ == 0) lengths_.untilFirstAutosave = now - entered_;
                else lengths_.between = now - entered_;
                break;
            case BatchStep::commitBegun: lengths_.writing = now - entered_; break;
            case BatchStep::commitEnded:
                lengths_.commit = now - entered_;
                ++batches_;
                break;
        }
        entered_ = now;
    }

    SaveBatchWatch watch_;
    Lengths& lengths_;
    int batches_ = 0;
    bool hung_ = false;
    Clock::time_point entered_ = Clock::now();
};

struct LaneResult {
    int kills = 0;
    int continued = 0;
    std::array<int, kMoments.size()> killsAt{};
    int markersLeft = 0;  // kills that left the commit marker behind: inside the commit
    std::vector<std::string> failures;
};

LaneResult runLane(const std::filesystem::path& dir, unsigned seed) {
    LaneResult result;
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pickMoment(0, kMoments.size() - 1);
    std::uniform_real_distribution<double> pickPoint(0.0, 1.0);
    const auto data = dir / "data";
    std::filesystem::create_directories(data);
    Lengths lengths;
    std::optional<std::int64_t> lastN;
    for (int run = 1; run <= kKillsPerLane + 1; ++run) {
        const std::string where = "run " + std::to_string(run) + ": ";
        const auto scriptFile = dir / ("script" + std::to_string(run % 2) + ".txt");
        std::ofstream(scriptFile) << script(run * kRunStride);
        testing_support::ChildProcess game({PFAND_BINARY, "--headless", "--data-dir", data.string(), "--script", scriptFile.string()});
        if (!game.waitFor("savesystem.interger = ")) {
            result.failures.push_back(where + "no start output: " + game.output);
            return result;
        }
        // Watched from here: the start's own finishing of a killed batch is over.
        BatchFollower follower(data, lengths);
        const Found found = judge(game.output);
        if (!found.problem.empty()) result.failures.push_back(where + found.problem + "\n" + game.output.substr(0, 2000));
        if (found.n) {
            ++result.continued;
            if (lastN && *found.n < *lastN) result.failures.push_back(where + "an older autosave came back");
            lastN = found.n;
        } else if (lastN) {
            result.failures.push_back(where + "the save was lost");
        }
        if (run > kKillsPerLane) break;
        if (!follower.ok()) {
            result.failures.push_back(where + "cannot watch the data folder");
            return result;
        }

        const Moment wanted = kMoments[pickMoment(random)];
        double point = pickPoint(random);
        bool endedByItself = false;
        for (int aim = 1;; ++aim) {
            if (!follower.waitUntil(wanted)) break;  // gone past it: killed where it is
            const auto length = lengths.of(wanted);
            follower.readUntil(follower.enteredAt() + std::chrono::duration_cast<Clock::duration>(length * point));
            if (!game.stop()) {
                endedByItself = true;
                break;
            }
            follower.drain();
            if (follower.moment() == wanted || aim == kAimsPerKill) break;
            // The moment was shorter than measured: aim earlier in it next time.
            point /= 2;
            game.resume();
        }
        if (endedByItself) result.failures.push_back(where + "the game ended before its kill:\n" + game.output.substr(0, 2000));
        if (follower.hung()) result.failures.push_back(where + "no autosave step for " + nameOf(wanted) + " within the hang limit");
        const Moment landed = follower.moment();
        game.signal(SIGKILL);
        game.resume();
        const int status = game.wait();
        if (game.hung()) result.failures.push_back(where + "the killed game did not end");
        if (WIFSIGNALED(status)) {
            ++result.kills;
            ++result.killsAt[static_cast<std::size_t>(landed)];
            if (std::filesystem::exists(data / ".save-batch.tmp-commit")) ++result.markersLeft;
        }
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

    int kills = 0, continued = 0, markersLeft = 0;
    std::array<int, kMoments.size()> killsAt{};
    for (const auto& r : results) {
        kills += r.kills;
        continued += r.continued;
        markersLeft += r.markersLeft;
        for (std::size_t m = 0; m < kMoments.size(); ++m) killsAt[m] += r.killsAt[m];
        for (const auto& failure : r.failures) ADD_FAILURE() << failure << " (seed " << seed << ")";
    }
    std::string spread = std::to_string(kills) + " kills, " + std::to_string(continued) + " starts continued a game;";
    for (std::size_t m = 0; m < kMoments.size(); ++m) spread += " " + std::to_string(killsAt[m]) + " " + nameOf(kMoments[m]) + ",";
    spread += " " + std::to_string(markersLeft) + " left the commit marker";
    std::cout << spread << '\n';
    EXPECT_GE(kills, kKills);
    // Most starts continue a game: the kills land across the autosaves, not only before the first.
    EXPECT_GT(continued, kills / 2) << spread;
    // Every moment had its kills, the commit's included.
    for (std::size_t m = 0; m < kMoments.size(); ++m) EXPECT_GT(killsAt[m], 0) << nameOf(kMoments[m]) << "; " << spread;
    EXPECT_GT(markersLeft, 0) << spread;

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
