// A batch is all or nothing across its files: a process that dies at any step of a
// batch leaves, after the next process's recovery, every key old or every key new.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "persistence/save_file_codec.h"
#include "persistence/temp_save_folder.h"
#include "platform/commit_journal.h"
#include "platform/debug_log.h"
#include "platform/files.h"

namespace {

const std::vector<std::string> keys = {"Geld3.txt", "Etagen", "Name", "ben\xC3\xB6tigtxp3.txt", "Level3.txt"};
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

const std::string marker = ".save-batch.tmp-commit";

bool markerIn(const std::filesystem::path& folder) { return std::filesystem::exists(folder / marker); }

// The value in a key's file as it lies on disk, read without the store (whose first
// call would recover the folder).
std::int32_t rawValue(const std::filesystem::path& file) {
    std::string content;
    if (!platform::readWholeFile(file, content).ok()) return -1;
    const auto json = persistence::decodeSaveFile(content, "Pfand12345").json;
    return json ? std::stoi(*json) : -1;
}

bool allEqual(const std::vector<std::int32_t>& values, std::int32_t value) {
    return std::all_of(values.begin(), values.end(), [&](std::int32_t v) { return v == value; });
}

// In a child process: a whole batch of 2, then a batch of 3 that dies right after
// its first rename, leaving its marker and a mix of files on disk.
int crashAfterTheFirstRename(const std::filesystem::path& folder) {
    if (runChild(1000) != 0) return -1;  // no crash: both batches complete, value 2
    const pid_t child = ::fork();
    if (child == 0) {
        platform::setFileChangeHook([&] {
            // "Etagen" is renamed first; once it holds the new value, the next change is not made.
            if (markerIn(folder) && rawValue(folder / "Etagen") == 3) ::_exit(crashed);
        });
        saveBatch(3);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

        // Crashed with the marker written but before the first rename ("Etagen" comes
        // first): power failing then could also have cut a spare short or torn the
        // marker, had the sync not finished. Both copies must come back all old.
        if (status == crashed && markerIn(folder) && rawValue(folder / "Etagen") == 1) {
            for (const std::string& damaged : {std::string(".Etagen.tmp-spare"), marker}) {
                const auto copy = root.path() / (std::to_string(step) + damaged);
                std::filesystem::copy(folder, copy, std::filesystem::copy_options::recursive);
                std::filesystem::resize_file(copy / damaged, 10);
                const auto values = valuesIn(copy);
                EXPECT_TRUE(allEqual(values, 1))
                    << "step " << step << ", " << damaged << " cut short: " << testing::PrintToString(values);
                EXPECT_FALSE(markerIn(copy)) << step;
                ++powerLossCases;
            }
        }

        const auto values = valuesIn(folder);
        EXPECT_TRUE(allEqual(values, 1) || allEqual(values, 2))
            << "step " << step << ": " << testing::PrintToString(values);
        EXPECT_FALSE(markerIn(folder)) << "step " << step;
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
    const int status = crashAfterTheFirstRename(folder.path());
    ASSERT_EQ(status, crashed);
    ASSERT_TRUE(markerIn(folder.path()));
    ASSERT_EQ(rawValue(folder.path() / "Geld3.txt"), 2);
    // The real binary, as a player would run it: its first look at the folder finishes the batch.
    const std::string command = std::string(PFAND_BINARY) + " save --data-dir '" + folder.path().string() +
                                "' get Etagen 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    const std::string out = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, "3\n");
    EXPECT_FALSE(markerIn(folder.path()));
    EXPECT_EQ(rawValue(folder.path() / "Geld3.txt"), 3);
}

TEST(BatchCrash, ACrashDuringRecoveryIsRecoveredTheSameWay) {
    TempSaveFolder root;
    int steps = 0;
    const auto original = root.path() / "crashed";
    std::filesystem::create_directory(original);
    platform::setDataDir(original);
    ASSERT_EQ(crashAfterTheFirstRename(original), crashed);
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100) << "recovery never finished";
        const auto copy = root.path() / std::to_string(step);
        std::filesystem::copy(original, copy, std::filesystem::copy_options::recursive);
        // A process that dies at this step of its recovery, then one that recovers in full.
        const pid_t child = ::fork();
        if (child == 0) {
            int changes = 0;
            platform::setFileChangeHook([&] {
                if (++changes == step) ::_exit(crashed);
            });
            platform::setDataDir(copy);
            SaveStore::Exists("Etagen");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_TRUE(allEqual(valuesIn(copy), 3)) << "step " << step;
        EXPECT_FALSE(markerIn(copy)) << "step " << step;
        steps = step;
        if (WEXITSTATUS(status) == 0) break;
    }
    EXPECT_GT(steps, 4);  // four renames, the folder syncs and the marker's removal
}

// A marker can be damaged or planted: an entry that is not a plain file name of the
// folder ("../x", an absolute path, a path into a subfolder) is refused and logged,
// and nothing outside the folder is renamed or removed; the rest is recovered.
TEST(BatchCrash, RecoveryLeavesAloneWhatTheMarkerNamesOutsideTheFolder) {
    TempSaveFolder root;
    const auto folder = root.path() / "data";
    const auto outside = root.path() / "outside";
    std::filesystem::create_directories(folder / "sub");
    std::filesystem::create_directories(outside);
    platform::setDataDir(folder);
    ASSERT_EQ(crashAfterTheFirstRename(folder), crashed);
    // Spares beside files outside the folder, that a marker entry would rename over them.
    const std::vector<std::filesystem::path> targets = {outside / "a", outside / "b", folder / "sub" / "c"};
    std::string entries;
    for (const auto& target : targets) {
        ASSERT_TRUE(platform::replaceWholeFile(target, "precious").ok());
        ASSERT_TRUE(platform::replaceWholeFile(target.parent_path() / ("." + target.filename().string() + ".tmp-spare"), "x").ok());
    }
    // Each entry's new content is the spare beside it, as a real entry's would be.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(platform::journal::contentHash("x")));
    const std::vector<std::string> written = {"../outside/a", (outside / "b").string(), "sub/c"};
    for (const auto& name : written) entries += std::string(hash) + " 1 " + name + std::string(1, '\0');
    std::string text;
    ASSERT_TRUE(platform::readWholeFile(folder / marker, text).ok());
    text.insert(text.find('\n') + 1, entries);  // right after the header line
    ASSERT_TRUE(platform::replaceWholeFile(folder / marker, text).ok());

    auto log = std::make_shared<platform::RecordingLogSink>();
    platform::log::addSink(log);
    EXPECT_TRUE(allEqual(valuesIn(folder), 3));
    platform::log::removeSink(log);
    EXPECT_FALSE(markerIn(folder));
    for (const auto& target : targets) {
        std::string content;
        EXPECT_TRUE(platform::readWholeFile(target, content).ok()) << target;
        EXPECT_EQ(content, "precious") << target;
        EXPECT_TRUE(std::filesystem::exists(target.parent_path() / ("." + target.filename().string() + ".tmp-spare")));
    }
    bool named = false;
    for (const auto& line : log->lines())
        if (line.level == platform::LogLevel::error && line.text.find("\"../outside/a\"") != std::string::npos &&
            line.text.find("left alone") != std::string::npos)
            named = true;
    EXPECT_TRUE(named);
}

// Files in another folder are replaced one at a time, never together with others.
TEST(BatchCrash, ABatchWithAKeyInASubfolderIsRefusedWhole) {
    TempSaveFolder folder;
    std::filesystem::create_directories(folder.path() / "sub");
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int32_t{1}));
    SaveStore::Batch batch;
    SaveStore::Save("Geld3.txt", std::int32_t{2});
    SaveStore::Save("sub/Level3.txt", std::int32_t{2});
    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Geld3.txt"), 1);
    EXPECT_FALSE(SaveStore::Exists("sub/Level3.txt"));
    ASSERT_TRUE(SaveStore::Save("sub/Level3.txt", std::int32_t{3}));
    EXPECT_EQ(SaveStore::Load<std::int32_t>("sub/Level3.txt"), 3);
}

TEST(BatchCrash, OnlyPlainFileNamesOfTheMarkerAreFollowed) {
    const std::filesystem::path folder = "/data";
    std::string text = "pfand save batch 1\n";
    for (const std::string name : {"Geld3.txt", "..", ".", "../x", "/etc/passwd", "sub/Name", "ben\xC3\xB6tigtxp3.txt"})
        text += "0000000000000001 1 " + name + std::string(1, '\0');
    text += "end\n";
    const auto marker = platform::journal::parse(text, folder);
    ASSERT_TRUE(marker);
    ASSERT_EQ(marker->entries.size(), 2u);
    EXPECT_EQ(marker->entries[0].path, folder / "Geld3.txt");
    EXPECT_EQ(marker->entries[1].path, folder / "ben\xC3\xB6tigtxp3.txt");
    EXPECT_EQ(marker->refused, (std::vector<std::string>{"..", ".", "../x", "/etc/passwd", "sub/Name"}));
}
