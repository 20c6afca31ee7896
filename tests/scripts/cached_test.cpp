// scripts/cached: slow preparation kept outside the clone, once per name and key.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string out;  // standard output: the path
    // Stays -1 when the shell was ended by a signal, so such a run can match no expected exit
    // code.
    int status = -1;
};

// Each test gets a folder of its own. cached() puts the script's cache in its "cache" subfolder,
// while prepare() builds a command that appends a line to "runs" beside it. The count of
// preparations therefore holds whatever the script removes from the cache.
class Cached : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a mutable
        // string.
        std::string pattern = (fs::temp_directory_path() / "pfand-cached-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs scripts/cached NAME KEY -- sh -c COMMAND with the cache in the test's folder.
    Outcome cached(const std::string& name, const std::string& key, const std::string& command) {
        const fs::path script = fs::path(PFAND_TEST_ASSETS_DIR) / ".." / "scripts" / "cached";
        // The single quotes keep $PFAND_CACHE_OUT from the outer shell, so the inner sh expands
        // it. Name, key and command must therefore hold no single quote themselves.
        const std::string line = "PFAND_CACHE_DIR='" + (dir_ / "cache").string() + "' '" + script.string() + "' '" + name +
                                 "' '" + key + "' -- sh -c '" + command + "' 2>/dev/null";
        FILE* pipe = ::popen(line.c_str(), "r");
        Outcome run;
        std::array<char, 4096> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
        const int raw = ::pclose(pipe);
        // pclose returns a wait status, not the exit code; a script that exits with 2 has to be
        // unpacked to 2 here.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
        return run;
    }
    int preparations() const {
        std::ifstream in(dir_ / "runs");
        // When no preparation ran there is no file; the unopened stream reads as empty and the
        // count is 0.
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }
    // A preparation that counts itself and leaves a file in its folder.
    std::string prepare() const { return "echo run >> " + (dir_ / "runs").string() + "; echo built > \"$PFAND_CACHE_OUT/lib.a\""; }

    fs::path dir_;
};

TEST_F(Cached, PreparesOncePerKeyAndPrintsWhereItIs) {
    const Outcome first = cached("web-libs", "libsdl2=2.26.5+dfsg-1", prepare());
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(fs::path(first.out), dir_ / "cache" / "web-libs" / "libsdl2=2.26.5+dfsg-1");
    std::ifstream lib(fs::path(first.out) / "lib.a");
    std::string text;
    std::getline(lib, text);
    EXPECT_EQ(text, "built");

    const Outcome again = cached("web-libs", "libsdl2=2.26.5+dfsg-1", prepare());
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(preparations(), 1);

    // A new source version prepares anew, beside the old one.
    const Outcome newer = cached("web-libs", "libsdl2=2.26.6+dfsg-1", prepare());
    EXPECT_EQ(newer.status, 0);
    EXPECT_EQ(preparations(), 2);
    EXPECT_TRUE(fs::exists(first.out));
}

TEST_F(Cached, AFailedPreparationLeavesNothingAndTheNextRunPreparesAgain) {
    // The command writes its file before it fails, so there is something half-built for the script
    // to remove.
    const Outcome failed = cached("web-libs", "k", "echo half > \"$PFAND_CACHE_OUT/lib.a\"; exit 3");
    EXPECT_NE(failed.status, 0);
    EXPECT_EQ(failed.out, "");
    for (const auto& entry : fs::directory_iterator(dir_ / "cache" / "web-libs"))
        EXPECT_EQ(entry.path().filename(), ".lock") << "left behind: " << entry.path();
    EXPECT_EQ(cached("web-libs", "k", prepare()).status, 0);
    // The failing command did not write to "runs", so the 1 is the second run alone.
    EXPECT_EQ(preparations(), 1);
}

TEST_F(Cached, KeepsTheThreeNewestKeysOfAName) {
    for (const char* key : {"v1", "v2", "v3", "v4"}) ASSERT_EQ(cached("web-libs", key, prepare()).status, 0) << key;
    EXPECT_FALSE(fs::exists(dir_ / "cache" / "web-libs" / "v1"));
    for (const char* key : {"v2", "v3", "v4"}) EXPECT_TRUE(fs::exists(dir_ / "cache" / "web-libs" / key)) << key;
}

TEST_F(Cached, NamesAndKeysArePlainFolderNames) {
    // Each string is tried as key and as name. As a name, "../up" would lead from the cache folder
    // to "up" in the test's folder, which is looked for at the end.
    for (const char* key : {"../up", "a/b", ".hidden", ""}) {
        EXPECT_EQ(cached("web-libs", key, prepare()).status, 2) << key;
        EXPECT_EQ(cached(key, "k", prepare()).status, 2) << key;
    }
    EXPECT_EQ(preparations(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "up"));
}

}  // namespace
