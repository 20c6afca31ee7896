// A batch is all or nothing across its files: a process that dies at any step of a
// batch leaves, after the next process's recovery, every key old or every key new.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "persistence/temp_save_folder.h"
#include "platform/debug_log.h"
#include "platform/files.h"

namespace {

const std::vector<std::string> keys = {"Geld3.txt", "Etagen", "Name", "ben\xC3\xB6tigtxp3.txt", "sub/Level3.txt"};
constexpr int crashed = 42;

void saveBatch(std::int32_t value) {
    SaveStore::Batch batch;
    for (const auto& key : keys) SaveStore::Save(key, value);
    if (!batch.commit()) ::_exit(1);
}

// In a child process: the old batch in full, then the new one up to the change
// numbered crashAt, where the process ends as if the power failed.
int runChild(int crashAt) {
    const pid_t child = ::fork();
    if (child == 0) {
        saveBatch(1);
        int changes = 0;
        platform::setFileChangeHook([&] {
            if (++changes == crashAt) ::_exit(crashed);
        });
        saveBatch(2);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What every key reads as, in this process's first store calls on the folder.
std::vector<std::int32_t> valuesIn(const std::filesystem::path& folder) {
    platform::setDataDir(folder);
    std::vector<std::int32_t> values;
    for (const auto& key : keys) values.push_back(SaveStore::Load<std::int32_t>(key));
    return values;
}

// Staged files in other folders than the data folder stay until their key is saved
// again, so only the data folder itself is looked at.
std::vector<std::string> leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (platform::isReplacementLeftover(name)) names.push_back(entry.path().string());
    }
    return names;
}

bool allEqual(const std::vector<std::int32_t>& values, std::int32_t value) {
    return std::all_of(values.begin(), values.end(), [&](std::int32_t v) { return v == value; });
}

const std::string marker = ".save-batch.tmp-commit";

}  // namespace

TEST(BatchCrash, AtEveryStepTheNextStartFindsAllOldOrAllNew) {
    TempSaveFolder root;
    auto log = std::make_shared<platform::RecordingLogSink>();
    platform::log::addSink(log);
    int olds = 0;
    int news = 0;
    int powerLossCases = 0;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 200) << "the batch never finished";
        const auto folder = root.path() / std::to_string(step);
        std::filesystem::create_directory(folder);
        platform::setDataDir(folder);
        const int status = runChild(step);
        ASSERT_TRUE(status == crashed || status == 0) << "step " << step << " status " << status;

        // Crashed after the marker and the sync, before any rename: power failing then
        // could also have cut a staged file short or torn the marker itself. Both
        // copies must come back all old.
        const auto staged = folder / ".Etagen.tmp-staged";
        if (status == crashed && std::filesystem::exists(folder / marker) && std::filesystem::exists(staged)) {
            for (const char* damage : {"staged", "marker"}) {
                const auto copy = root.path() / (std::to_string(step) + damage);
                std::filesystem::copy(folder, copy, std::filesystem::copy_options::recursive);
                std::filesystem::resize_file(copy / (damage == std::string("staged") ? staged.filename() : std::filesystem::path(marker)),
                                             10);
                const auto damaged = valuesIn(copy);
                EXPECT_TRUE(allEqual(damaged, 1))
                    << "step " << step << ", " << damage << " cut short: " << testing::PrintToString(damaged);
                EXPECT_TRUE(leftovers(copy).empty()) << step;
                ++powerLossCases;
            }
        }

        const auto values = valuesIn(folder);
        EXPECT_TRUE(allEqual(values, 1) || allEqual(values, 2))
            << "step " << step << ": " << testing::PrintToString(values);
        EXPECT_TRUE(leftovers(folder).empty()) << "step " << step << ": " << testing::PrintToString(leftovers(folder));
        (allEqual(values, 1) ? olds : news)++;
        if (status == 0) break;
    }
    platform::log::removeSink(log);
    // Crashes fell both before and after the point of no return, and recovery said so.
    EXPECT_GT(olds, 5);
    EXPECT_GT(news, 3);
    EXPECT_GT(powerLossCases, 0);
    EXPECT_TRUE(log->contains(platform::LogLevel::warning,
                              "SaveStore: completed an interrupted save of " + std::to_string(keys.size()) + " files"));
    for (const auto& line : log->lines()) EXPECT_NE(line.level, platform::LogLevel::error) << line.text;
}

TEST(BatchCrash, TheSaveToolRecoversTheFolderToo) {
    TempSaveFolder folder;
    // The marker and staged files of a batch that got as far as its first rename.
    ASSERT_EQ(runChild(1000), 0);  // a complete old batch (value 2), no crash
    const int status = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            int changes = 0;
            bool renaming = false;
            platform::setFileChangeHook([&] {
                ++changes;
                if (std::filesystem::exists(folder.path() / marker) &&
                    !std::filesystem::exists(folder.path() / ".Geld3.txt.tmp-staged"))
                    renaming = true;
                if (renaming) ::_exit(crashed);
            });
            saveBatch(3);
            ::_exit(0);
        }
        int result = 0;
        ::waitpid(child, &result, 0);
        return WEXITSTATUS(result);
    }();
    ASSERT_EQ(status, crashed);
    ASSERT_TRUE(std::filesystem::exists(folder.path() / marker));
    // The real binary, as a player would run it: its first look at the folder finishes the batch.
    const std::string command = std::string(PFAND_BINARY) + " save --data-dir '" + folder.path().string() +
                                "' get Etagen 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    const std::string out = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, "3\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / marker));
    EXPECT_TRUE(leftovers(folder.path()).empty());
}
