// Earnings while the game is closed, through the real program: a game is saved,
// the wall clock is moved with `away` before the next start, and what the start
// pays is compared with what the running game's own routines pay for the same
// number of periods under the virtual clock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// The tower pays every 60 s and the interest every 150 s; the running game's
// routines take one frame more per period.
constexpr std::int64_t kTowerFrames = 60 * 60 + 1;
constexpr std::int64_t kInterestFrames = 150 * 60 + 1;

struct Balances {
    std::int64_t cash = 0;
    std::int64_t bank = 0;
};

class OfflineEarnings : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pfand-offline-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        // The shipped data with an hour's cap, so that the cap is reached within
        // a run of the running game that stays short.
        assets_ = root_ / "assets";
        fs::create_directories(assets_);
        for (const auto& entry : fs::directory_iterator(PFAND_TEST_ASSETS_DIR))
            if (entry.path().filename() != "settings.json") fs::create_directory_symlink(entry.path(), assets_ / entry.path().filename());
        nlohmann::json settings;
        std::ifstream(fs::path(PFAND_TEST_ASSETS_DIR) / "settings.json") >> settings;
        settings["offline_hours"] = "1";
        std::ofstream(assets_ / "settings.json") << settings.dump(2);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string run(const fs::path& data, const std::string& script) {
        const fs::path file = root_ / "script.txt";
        std::ofstream(file) << script;
        testing_support::ChildProcess game({PFAND_BINARY, "--headless", "--assets", assets_.string(), "--data-dir",
                                            data.string(), "--script", file.string()});
        const int status = game.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.output;
        return game.output;
    }

    // A saved game with the vitals full (nothing in it lowers them while time
    // passes), three floors and a bank balance whose interest crosses into the
    // next band on the way.
    fs::path savedGame(std::int64_t cash = 1000, std::int64_t bank = 9990) {
        const fs::path data = root_ / "saved";
        run(data, "frames 2\npress Canvas/Spracheauswählen/Sprache1\nframes 1\n"
                  "set Stats.MomentanesLeben 100\nset Stats.MomentanesHunger 100\nset Stats.MomentaneEnergy 100\n"
                  "set Stats.Geld " + std::to_string(cash) + "\nset TowerBuild.Etagenanzahl 3\n"
                  "set Stats.BankGeld " + std::to_string(bank) + "\nframes 1\nquit\n");
        EXPECT_TRUE(fs::exists(data / "LastSaved.txt"));
        return data;
    }

    fs::path copyOf(const fs::path& data, const std::string& name) {
        const fs::path copy = root_ / name;
        fs::copy(data, copy, fs::copy_options::recursive);
        return copy;
    }

    static std::int64_t printed(const std::string& output, const std::string& name, std::size_t from = 0) {
        const auto at = output.find(name + " = ", from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << name << " in " << output;
            return 0;
        }
        return std::stoll(output.substr(at + name.size() + 3));
    }

    // What the running game holds after each number of tower payments (cash) and
    // interest payments (bank): one run, read in the middle of each period.
    std::map<std::int64_t, Balances> runningGame(const fs::path& saved, std::int64_t mostPayments) {
        std::map<std::int64_t, std::int64_t> readAt;  // frame -> 1 tower, 2 interest, 3 both
        for (std::int64_t n = 0; n <= mostPayments; ++n) {
            readAt[n * kTowerFrames + kTowerFrames / 2] |= 1;
            if (n * kInterestFrames <= mostPayments * kTowerFrames) readAt[n * kInterestFrames + kInterestFrames / 2] |= 2;
        }
        std::string script = "frames 2\n";
        std::int64_t at = 0;
        for (const auto& [frame, what] : readAt) {
            script += "frames " + std::to_string(frame - at) + "\nprint Stats.Geld\nprint Stats.BankGeld\n";
            at = frame;
        }
        const std::string output = run(copyOf(saved, "running"), script);
        std::map<std::int64_t, Balances> after;
        std::size_t from = 0;
        for (const auto& [frame, what] : readAt) {
            const auto cashAt = output.find("Stats.Geld = ", from);
            const std::int64_t cash = printed(output, "Stats.Geld", from);
            const std::int64_t bank = printed(output, "Stats.BankGeld", cashAt);
            from = output.find("Stats.BankGeld = ", cashAt) + 1;
            if (what & 1) after[(frame - kTowerFrames / 2) / kTowerFrames].cash = cash;
            if (what & 2) after[(frame - kInterestFrames / 2) / kInterestFrames].bank = bank;
        }
        return after;
    }

    fs::path root_;
    fs::path assets_;
};

struct AwayCase {
    const char* name;
    std::int64_t away;
    std::int64_t towerPayments;
    std::int64_t interestPayments;
    bool capped;
};

TEST_F(OfflineEarnings, EachTimeAwayPaysWhatTheRunningGamePaysForItsWholePeriods) {
    const AwayCase cases[] = {
        {"no time", 0, 0, 0, false},
        {"59 s", 59, 0, 0, false},
        {"60 s", 60, 1, 0, false},
        {"149 s", 149, 2, 0, false},
        {"150 s", 150, 2, 1, false},
        {"half an hour", 1800, 30, 12, false},
        {"the cap", 3600, 60, 24, false},
        {"past the cap", 5000, 60, 24, true},
        {"the clock moved back", -100, 0, 0, false},
    };
    const fs::path saved = savedGame();
    const auto running = runningGame(saved, 60);
    const Balances before = running.at(0);
    ASSERT_EQ(before.cash, 1000);
    ASSERT_EQ(before.bank, 9990);
    // The bank crosses from the 5 % band into the 6 % band on the way.
    ASSERT_GT(running.at(1).bank, 10'000);
    int copy = 0;
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output =
            run(copyOf(saved, "away" + std::to_string(copy++)),
                "away " + std::to_string(c.away) + "\nframes 2\nprint Stats.Geld\nprint Stats.BankGeld\nscreen\n");
        EXPECT_EQ(printed(output, "Stats.Geld"), running.at(c.towerPayments).cash);
        EXPECT_EQ(printed(output, "Stats.BankGeld"), running.at(c.interestPayments).bank);
        const bool earned = c.towerPayments > 0 || c.interestPayments > 0;
        EXPECT_EQ(output.find("Canvas/Abwesend panel shown=true") != std::string::npos, earned) << output;
        if (earned) {
            const std::string word = c.capped ? "the most that counts" : "You were away for ";
            EXPECT_NE(output.find(word), std::string::npos) << output;
        }
    }
}

TEST_F(OfflineEarnings, AnOlderSaveWithoutTheSavedTimePaysNothingOnItsFirstStart) {
    const fs::path saved = savedGame();
    fs::remove(saved / "LastSaved.txt");
    const std::string output = run(saved, "away 3600\nframes 2\nprint Stats.Geld\nprint Stats.BankGeld\nscreen\nquit\n");
    EXPECT_EQ(printed(output, "Stats.Geld"), 1000);
    EXPECT_EQ(printed(output, "Stats.BankGeld"), 9990);
    EXPECT_EQ(output.find("Canvas/Abwesend panel shown=true"), std::string::npos) << output;
    // Its quit saved the time, so the next time away pays.
    const std::string next = run(saved, "away 60\nframes 2\nprint Stats.Geld\n");
    EXPECT_EQ(printed(next, "Stats.Geld"), 1000 + 3 * 40'000);
}

TEST_F(OfflineEarnings, TheCashHoldsAtItsLimitAsTheRunningGamesDoes) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    const fs::path saved = savedGame(kLargest - 50'000);
    const auto running = runningGame(saved, 2);
    ASSERT_EQ(running.at(2).cash, kLargest);
    const std::string output = run(saved, "away 120\nframes 2\nprint Stats.Geld\n");
    EXPECT_EQ(printed(output, "Stats.Geld"), kLargest);
}

TEST_F(OfflineEarnings, ThePanelPaysBeforeItShowsAndClosesWithOneTap) {
    const fs::path saved = savedGame();
    const std::string output = run(saved, "away 600\nframes 2\nprint Canvas/Abwesend/Turm\npress Canvas/Abwesend/OK\n"
                                          "frames 1\nprint Canvas/Abwesend\nquit\n");
    EXPECT_NE(output.find("Your tower paid 1,200,000"), std::string::npos) << output;
    EXPECT_NE(output.find("Canvas/Abwesend = shown=false"), std::string::npos) << output;
    // Closing the game on the panel lost nothing: the next start has the cash.
    const std::string next = run(saved, "frames 2\nprint Stats.Geld\n");
    EXPECT_EQ(printed(next, "Stats.Geld"), 1000 + 10 * 120'000);
}

}  // namespace
