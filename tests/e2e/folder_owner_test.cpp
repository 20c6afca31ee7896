// One game owns its data folder for its whole run: a second game on the same
// folder says so and ends with status 1 without touching it, and the save tool's
// writes refuse while the game runs (its reads go on).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/folder_locks.h"
#include "support/child_process.h"

namespace {

class FolderOwner : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pfand-owner-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::vector<std::string> game(std::vector<std::string> more = {}) const {
        std::vector<std::string> args{PFAND_BINARY, "--headless", "--data-dir", data().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::filesystem::path data() const { return dir_ / "data"; }

    // Every path in the data folder with its size and time of change.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data())) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            std::ostringstream seen;
            seen << info.st_size << " " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << " " << info.st_ino;
            files[entry.path().string()] = seen.str();
        }
        return files;
    }

    std::filesystem::path dir_;
};

TEST_F(FolderOwner, ASecondGameOnTheFolderEndsWithoutTouchingIt) {
    std::ofstream(dir_ / "setup.txt") << "frames 2\npress Canvas/Spracheauswählen/Sprache0\nset Stats.Geld 321\n";
    testing_support::ChildProcess setup(game({"--script", (dir_ / "setup.txt").string()}));
    ASSERT_EQ(setup.wait(), 0) << setup.output;
    // No autosave is due in the frames it runs, so nothing of it writes meanwhile.
    testing_support::ChildProcess first(game());
    first.send("frames 2\nprint Stats.Geld\n");
    ASSERT_TRUE(first.waitFor("Stats.Geld = 321")) << first.output;
    const auto before = snapshot();

    std::ofstream(dir_ / "script.txt") << "frames 2\nset Stats.Geld 5\nwait 61\nquit\n";
    testing_support::ChildProcess second(game({"--script", (dir_ / "script.txt").string()}));
    const int status = second.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << second.output;
    EXPECT_NE(second.output.find("pfand: " + platform::alreadyRunning(data())), std::string::npos) << second.output;
    EXPECT_EQ(snapshot(), before);

    // The tool reads while the game runs, and refuses to write.
    testing_support::ChildProcess get({PFAND_BINARY, "save", "--data-dir", data().string(), "get", "Geld3.txt"});
    EXPECT_EQ(get.wait(), 0) << get.output;
    EXPECT_EQ(get.output, "321\n");
    testing_support::ChildProcess set({PFAND_BINARY, "save", "--data-dir", data().string(), "set", "Geld3.txt", "9"});
    const int refused = set.wait();
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 1) << set.output;
    EXPECT_NE(set.output.find(platform::alreadyRunning(data())), std::string::npos) << set.output;
    EXPECT_EQ(snapshot(), before);

    // Once the game has ended, the folder is free for the next one.
    first.send("set Stats.Geld 322\nquit\n");
    EXPECT_EQ(first.wait(), 0) << first.output;
    testing_support::ChildProcess next(game({"--script", (dir_ / "script.txt").string()}));
    EXPECT_EQ(next.wait(), 0) << next.output;
}

}  // namespace
