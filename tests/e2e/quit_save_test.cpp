// The real game saves when it ends: at quit, at the end of its script, on
// SIGTERM, SIGINT or SIGHUP, and when its output is closed; so a quit within the
// first minute keeps a new game.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

    // A new game that has left its language panel: from here on a quit saves.
    static constexpr const char* kChosen = "frames 2\npress Canvas/Spracheauswählen/Sprache0\n";

    std::int64_t savedCash() { return SaveStore::Load<std::int64_t>("Geld3.txt"); }
    bool everyKeySaved() {
        for (const auto& row : persistence::savedKeys())
            if (SaveStore::TryLoad<SaveStore::Text>(row.key).status == LoadStatus::missing) return false;
        return true;
    }

    std::filesystem::path dir_;
};

TEST_F(QuitSave, TheEndOfAScriptSavesAndTheNextStartContinuesTheGame) {
    runScript(std::string(kChosen) + "set Stats.Geld 777\nframes 5\n");
    EXPECT_TRUE(everyKeySaved());
    EXPECT_EQ(savedCash(), 777);
    const std::string next = runScript("frames 2\nlog\nprint Stats.Geld\n");
    EXPECT_NE(next.find("info Jo Exsistiert!"), std::string::npos) << next;
    EXPECT_NE(next.find("Stats.Geld = 777"), std::string::npos) << next;
}

TEST_F(QuitSave, QuitSavesWhatTheGameHoldsThen) {
    runScript(std::string(kChosen) + "set Stats.Geld 778\nquit\nset Stats.Geld 1\n");
    EXPECT_EQ(savedCash(), 778);
}

TEST_F(QuitSave, AStopSignalEndsTheGameWithASave) {
    runScript(kChosen);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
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
    runScript(kChosen);
    auto game = start();
    game.send("frames 2\nset Stats.Geld 4242\nprint Stats.Geld\nwait 100000\n");
    ASSERT_TRUE(game.waitFor("Stats.Geld = 4242")) << game.output;
    game.signal(SIGTERM);
    EXPECT_TRUE(WIFEXITED(game.wait()));
    EXPECT_EQ(savedCash(), 4242);
}

// `pfand --headless --script FILE | head -1`: once head has gone, the next answer
// cannot be written. The game stops there with its save instead of dying of SIGPIPE.
TEST_F(QuitSave, AClosedOutputStopsTheGameWithASave) {
    runScript(kChosen);
    std::ofstream(dir_ / "script.txt") << "frames 2\nset Stats.Geld 909\nprint Stats.Geld\nset Stats.Geld 5\nquit\n";
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    ::close(output[0]);  // the reader is gone before the game writes anything
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        const std::string data = (dir_ / "data").string(), script = (dir_ / "script.txt").string();
        ::execl(PFAND_BINARY, PFAND_BINARY, "--headless", "--data-dir", data.c_str(), "--script", script.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(savedCash(), 909);
}

TEST_F(QuitSave, AFileSizeLimitFailsWritesButEndsNothing) {
    runScript(std::string(kChosen) + "set Stats.Geld 777\n");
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

// Quitting on the language panel of a first start leaves no save behind, so the
// next start offers the panel again; the autosave saves there all the same.
TEST_F(QuitSave, AQuitOnTheLanguagePanelOfANewGameSavesNothing) {
    const std::string first = runScript("frames 2\nset Stats.Geld 55\nlog\n");
    EXPECT_NE(first.find("info Gibt es nicht!"), std::string::npos) << first;
    EXPECT_FALSE(SaveStore::Exists("erst.txt"));
    const std::string again = runScript("frames 2\nlog\nprint Canvas/Spracheauswählen\nwait 61\n");
    EXPECT_NE(again.find("Canvas/Spracheauswählen = shown=true"), std::string::npos) << again;
    EXPECT_TRUE(everyKeySaved());
    const std::string continued = runScript("frames 2\nlog\n");
    EXPECT_NE(continued.find("info Jo Exsistiert!"), std::string::npos) << continued;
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
