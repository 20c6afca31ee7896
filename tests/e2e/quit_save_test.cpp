// The real game saves when it ends: at quit, at the end of its script, and on
// SIGTERM or SIGINT; so a quit within the first minute keeps a new game.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "persistence/SaveStore.h"
#include "persistence/save_keys.h"
#include "platform/settings.h"
#include "support/child_process.h"

namespace {

class QuitSave : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pfand-quit-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
        platform::setDataDir(dir_ / "data");
        SaveStore::setEncoding(true);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    testing_support::ChildProcess start() {
        return testing_support::ChildProcess({PFAND_BINARY, "--headless", "--data-dir", (dir_ / "data").string()});
    }

    std::string runScript(const std::string& script) {
        std::ofstream(dir_ / "script.txt") << script;
        testing_support::ChildProcess game(
            {PFAND_BINARY, "--headless", "--data-dir", (dir_ / "data").string(), "--script", (dir_ / "script.txt").string()});
        const int status = game.wait();
        EXPECT_TRUE(WIFEXITED(status)) << game.output;
        return game.output;
    }

    std::int64_t savedCash() { return SaveStore::Load<std::int64_t>("Geld3.txt"); }
    bool everyKeySaved() {
        for (const auto& row : persistence::savedKeys())
            if (SaveStore::TryLoad<SaveStore::Text>(row.key).status == LoadStatus::missing) return false;
        return true;
    }

    std::filesystem::path dir_;
};

TEST_F(QuitSave, TheEndOfAScriptSavesAndTheNextStartContinuesTheGame) {
    runScript("frames 2\nset Stats.Geld 777\nframes 5\n");
    EXPECT_TRUE(everyKeySaved());
    EXPECT_EQ(savedCash(), 777);
    const std::string next = runScript("frames 2\nlog\nprint Stats.Geld\n");
    EXPECT_NE(next.find("info Jo Exsistiert!"), std::string::npos) << next;
    EXPECT_NE(next.find("Stats.Geld = 777"), std::string::npos) << next;
}

TEST_F(QuitSave, QuitSavesWhatTheGameHoldsThen) {
    runScript("frames 2\nset Stats.Geld 778\nquit\nset Stats.Geld 1\n");
    EXPECT_EQ(savedCash(), 778);
}

TEST_F(QuitSave, AStopSignalEndsTheGameWithASave) {
    for (int signal : {SIGTERM, SIGINT}) {
        auto game = start();
        const std::string cash = std::to_string(500 + signal);
        game.send("frames 2\nset Stats.Geld " + cash + "\nprint Stats.Geld\n");
        ASSERT_TRUE(game.waitFor("Stats.Geld = " + cash)) << game.output;
        game.signal(signal);
        const int status = game.wait();
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(savedCash(), 500 + signal) << signal;
    }
}

TEST_F(QuitSave, AStopSignalDuringALongWaitStopsBetweenFrames) {
    auto game = start();
    game.send("frames 2\nset Stats.Geld 4242\nprint Stats.Geld\nwait 100000\n");
    ASSERT_TRUE(game.waitFor("Stats.Geld = 4242")) << game.output;
    game.signal(SIGTERM);
    EXPECT_TRUE(WIFEXITED(game.wait()));
    EXPECT_EQ(savedCash(), 4242);
}

TEST_F(QuitSave, AFileSizeLimitFailsWritesButEndsNothing) {
    runScript("frames 2\nset Stats.Geld 777\n");
    ASSERT_EQ(savedCash(), 777);
    std::ofstream(dir_ / "script.txt") << "frames 2\nset Stats.Geld 5\nwait 61\nframes 2\nlog\n";
    // No file may grow at all: the game's database and its saves fail to write. Only
    // the child starts under the limit; this process writes nothing meanwhile.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing_support::ChildProcess game(
        {PFAND_BINARY, "--headless", "--data-dir", (dir_ / "data").string(), "--script", (dir_ / "script.txt").string()});
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    const int status = game.wait();
    EXPECT_TRUE(WIFEXITED(status)) << game.output;
    EXPECT_EQ(savedCash(), 777);
}

// What the save leaves out (the ceilings and the tier beyond what the saved
// purchases give, the first code, the remembered language button) is back at
// its start value in the next process, while a saved value comes back. (The level bar's fill is worked
// out again in every frame, so it cannot carry a change to the autosave.)
TEST_F(QuitSave, TheValuesOutsideTheSaveStartAgainAtTheNextStart) {
    const struct {
        const char* name;
        const char* changed;
    } unsaved[] = {
        {"Stats.MaxLeben", "250"},
        {"Stats.MaxHunger", "250"},
        {"Stats.MaxEnergy", "250"},
        {"Stats.BankLevel", "2"},
        {"Aktionxy.bekommenxp", "7"},
        {"apotehke.Unlimitedhealth", "true"},
        {"codemanager.Quirlerstmal", "false"},
        {"Sprachespeicher.Sprache", "2"},
    };
    std::string prints;
    std::string changes;
    for (const auto& value : unsaved) {
        prints += std::string("print ") + value.name + "\n";
        changes += std::string("set ") + value.name + " " + value.changed + "\n";
    }
    const std::string first = runScript("frames 2\n" + prints + changes + "set Stats.Geld 4711\nwait 61\n" + prints);
    const std::string next = runScript("frames 2\n" + prints + "print Stats.Geld\n");
    for (const auto& value : unsaved) {
        const std::string changed = std::string(value.name) + " = " + value.changed;
        EXPECT_NE(first.find(changed), std::string::npos) << first;
        EXPECT_EQ(next.find(changed), std::string::npos) << next;
    }
    // The next process prints the start values the first one printed before its changes.
    EXPECT_TRUE(first.starts_with(next.substr(0, next.find("Stats.Geld = ")))) << first << "\n---\n" << next;
    EXPECT_NE(next.find("Stats.Geld = 4711"), std::string::npos) << next;
}

}  // namespace
