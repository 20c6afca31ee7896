// What a save must survive: links, leftovers and strangers in the data folder, odd
// file modes, huge or special files, failures in the middle of a batch.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "persistence/other_user.h"
#include "persistence/save_file_codec.h"
#include "persistence/temp_save_folder.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/folder_locks.h"
#include "support/full_disk.h"

namespace {

using Text = SaveStore::Text;

// Gives each test a save folder of its own and a sink that records what the store logs. Tests put
// odd things into the folder through at(), save and load through SaveStore, then look at the raw
// files, their modes and the recorded errors.
class SaveHardeningTest : public ::testing::Test {
protected:
    // The sink is registered for the length of one test only, so lines logged by other tests
    // cannot end up in its counts.
    void SetUp() override { platform::log::addSink(log); }
    void TearDown() override { platform::log::removeSink(log); }

    // The name may hold slashes but must be relative: joining an absolute path would replace the
    // folder and lead out of it.
    std::filesystem::path at(const std::string& name) const { return folder.path() / name; }
    // Returns the bytes as stored, still encoded. A failed read marks the test as failed but does
    // not stop it.
    std::string content(const std::string& name) const {
        std::string text;
        EXPECT_TRUE(platform::readWholeFile(at(name), text).ok()) << name;
        return text;
    }
    mode_t modeOf(const std::filesystem::path& path) const {
        // lstat looks at the entry itself, so a link left in place of a file would show its own
        // mode and not that of its target.
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    // Warnings are left out, so an empty result means no errors, not a silent log. Reading the
    // lines here does not use them up, and it can be called repeatedly.
    std::string errors() const {
        std::string text;
        for (const auto& line : log->lines())
            if (line.level == platform::LogLevel::error) text += line.text + "\n";
        return text;
    }

    TempSaveFolder folder;
    std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
};

}  // namespace

TEST_F(SaveHardeningTest, AHardLinkToAnEarlierSaveKeepsItsContent) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1}));
    ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{1}));
    const std::string first = content("Geld3.txt");
    // A backup made with cp -al or rsync --link-dest shares the files' inodes.
    std::filesystem::create_directory(at("backup"));
    // Both names now lead to one inode. A save that wrote into the existing file would change the
    // backup too; only putting a new file in its place leaves the backup alone.
    std::filesystem::create_hard_link(at("Geld3.txt"), at("backup/Geld3.txt"));
    std::filesystem::create_hard_link(at("Etagen"), at("backup/Etagen"));
    const std::string etagen = content("Etagen");
    // Single saves and batches take turns, and the rounds repeat so that each way of saving also
    // meets what the earlier saves left in the folder.
    for (std::int64_t value : {2, 3, 4}) {
        ASSERT_TRUE(SaveStore::Save("Geld3.txt", value));
        // Save is not handed the batch: while this object lives, the saves made here belong to it,
        // and commit() tells whether all of them were written.
        SaveStore::Batch batch;
        ASSERT_TRUE(SaveStore::Save("Geld3.txt", value));
        ASSERT_TRUE(SaveStore::Save("Etagen", static_cast<std::int32_t>(value)));
        ASSERT_TRUE(batch.commit());
    }
    EXPECT_EQ(content("backup/Geld3.txt"), first);
    EXPECT_EQ(content("backup/Etagen"), etagen);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 4);
}

TEST_F(SaveHardeningTest, AKeyKeepsSavingWhateverSitsAtItsStagedName) {
    const auto outside = at("outside");
    ASSERT_TRUE(platform::replaceWholeFile(outside, "not yours").ok());
    // The staged name of a key is a dot, the key and ".tmp-spare". Opening this one for writing
    // without care would follow the link and overwrite the file called outside.
    std::filesystem::create_symlink(outside, at(".Geld3.txt.tmp-spare"));
    // Opening a FIFO for writing normally waits for a reader, so a save that simply opened this
    // name would hang.
    ASSERT_EQ(::mkfifo(at(".Etagen.tmp-spare").c_str(), 0600), 0);
    std::filesystem::create_directory(at(".Name.tmp-spare"));
    // A spare that a backup (cp -al) links to as well.
    ASSERT_TRUE(platform::replaceWholeFile(at("backup-of-spare"), "backed up").ok());
    std::filesystem::create_hard_link(at("backup-of-spare"), at(".Level3.txt.tmp-spare"));
    // The second round runs over whatever the first one left at the staged names.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{7}));
        ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{7}));
        ASSERT_TRUE(SaveStore::Save("Name", Text{"Turm"}));
        ASSERT_TRUE(SaveStore::Save("Level3.txt", std::int32_t{7}));
    }
    // The two files reached by the symbolic and the hard link are the real test: the saves could
    // succeed and still have written into them.
    EXPECT_EQ(content("outside"), "not yours");
    EXPECT_EQ(content("backup-of-spare"), "backed up");
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 7);
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Etagen"), 7);
    EXPECT_EQ(SaveStore::Load<Text>("Name"), Text{"Turm"});
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Level3.txt"), 7);
    EXPECT_EQ(errors(), "");
}

// A folder with files in it at a spare's or the marker's name cannot be removed
// and would block every save: it goes into damaged/ whole, and the save goes on.
TEST_F(SaveHardeningTest, AFolderWithFilesAtASparesOrTheMarkersNameIsKeptInDamaged) {
    for (const std::string name : {".Geld3.txt.tmp-spare", ".save-batch.tmp-commit"}) {
        std::filesystem::create_directories(at(name + "/inner"));
        ASSERT_TRUE(platform::replaceWholeFile(at(name + "/inner/note"), "kept").ok());
    }
    // The first round has to clear both names out of the way, and the second shows that saving
    // goes on normally afterwards. Exactly two entries in damaged/ at the end mean that it moved
    // nothing more.
    for (std::int64_t value : {5, 6}) {
        SaveStore::Batch batch;
        ASSERT_TRUE(SaveStore::Save("Geld3.txt", value)) << errors();
        ASSERT_TRUE(SaveStore::Save("Etagen", static_cast<std::int32_t>(value))) << errors();
        ASSERT_TRUE(batch.commit()) << errors();
        EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), value);
    }
    EXPECT_EQ(errors(), "");
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(at("damaged"))) {
        kept.push_back(entry.path().filename().string());
        std::string note;
        EXPECT_TRUE(platform::readWholeFile(entry.path() / "inner" / "note", note).ok());
        EXPECT_EQ(note, "kept");
    }
    // A directory is listed in no particular order. Sorted, ".G" comes before ".s", which fixes
    // which entry is which below.
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 2u);
    // Only the start of the name is compared, since what is appended to keep the names apart
    // differs from run to run.
    EXPECT_TRUE(kept[0].starts_with(".Geld3.txt.tmp-spare.")) << kept[0];
    EXPECT_TRUE(kept[1].starts_with(".save-batch.tmp-commit.")) << kept[1];
}

TEST_F(SaveHardeningTest, AKeyKeepsSavingWhenItsOldFileCannotBeWritten) {
    // Read-only, and owned by root as after a run with sudo: the game, another user,
    // can replace it but not write into it.
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1}));
    ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{1}));
    std::filesystem::permissions(at("Geld3.txt"), std::filesystem::perms::owner_read);
    // Replacing a file needs write permission on its folder, not on the file, so the other user
    // must be given the folder.
    giveToOtherUser(folder.path());
    // The outcome comes back as a number: 1 for a failed single save, 2 for a failed batch, 3 for
    // a wrong value at the end, 0 if all went well.
    const int status = asOtherUser([] {
        for (std::int64_t value : {2, 3}) {
            if (!SaveStore::Save("Geld3.txt", value)) return 1;
            SaveStore::Batch batch;
            // The results of the two saves can be dropped because commit() returns false if either
            // of them failed.
            SaveStore::Save("Etagen", static_cast<std::int32_t>(value));
            SaveStore::Save("Geld3.txt", value);
            if (!batch.commit()) return 2;
        }
        return SaveStore::Load<std::int64_t>("Geld3.txt") == 3 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Etagen"), 3);
}

// Damaged is only what was read and is no save file; a cause outside the file
// (no password setting, no permission) leaves its content unseen: unreadable.
TEST_F(SaveHardeningTest, AFileKeptFromItsReaderIsUnreadableNotDamaged) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{7}));
    std::filesystem::create_directory(at("Etagen"));
    ASSERT_TRUE(platform::replaceWholeFile(at("Name"), "\xEF\xBB\xBFnot a save file").ok());
    // A folder at the key's name and a file with senseless content both count as seen and found to
    // be no save.
    EXPECT_EQ(SaveStore::TryLoad<std::int32_t>("Etagen").status, LoadStatus::damaged);
    EXPECT_EQ(SaveStore::TryLoad<Text>("Name").status, LoadStatus::damaged);

    ::chmod(at("Geld3.txt").c_str(), 0);
    giveToOtherUser(folder.path());
    // The superuser may read a file whatever its mode is, so mode 0 has an effect only on another
    // user.
    EXPECT_EQ(asOtherUser([] {
                  const auto tried = SaveStore::TryLoad<std::int64_t>("Geld3.txt");
                  return tried.status == LoadStatus::unreadable && tried.problem.find("Permission denied") != std::string::npos ? 0 : 1;
              }),
              0);
    ::chmod(at("Geld3.txt").c_str(), 0600);

    // Clearing the password set in the store makes it fall back on the settings, which the next
    // line empties. The file is sound and readable again by now, so the password is all that is
    // missing.
    SaveStore::setPassword(std::nullopt);
    platform::settings() = platform::Settings{};  // no save_password setting
    const auto withoutPassword = SaveStore::TryLoad<std::int64_t>("Geld3.txt");
    EXPECT_EQ(withoutPassword.status, LoadStatus::unreadable);
    EXPECT_NE(withoutPassword.problem.find("password"), std::string::npos) << withoutPassword.problem;
}

TEST_F(SaveHardeningTest, HugeAndSpecialFilesAreDamagedNotFatal) {
    {
        std::FILE* huge = std::fopen(at("Geld3.txt").c_str(), "w");
        ASSERT_NE(huge, nullptr);
        // The size is widened to off_t before the shift, because 64 << 30 does not fit into an
        // int. The file has a length but no data blocks, so it needs almost no disk space; reading
        // it whole would exhaust memory instead.
        ASSERT_EQ(::ftruncate(::fileno(huge), off_t{64} << 30), 0);  // 64 GiB, sparse
        std::fclose(huge);
    }
    ASSERT_EQ(::mkfifo(at("Etagen").c_str(), 0600), 0);  // would block a reader for good
    // A device that delivers zeros without end: a reader going by end of file would not finish.
    ASSERT_EQ(::symlink("/dev/zero", at("Name").c_str()), 0);
    const struct {
        const char* key;
        const char* reason;
    } cases[] = {{"Geld3.txt", "larger than 1024 KiB"}, {"Etagen", "not a regular file"}, {"Name", "not a regular file"}};
    for (const auto& c : cases) {
        // Something that cannot be loaded still exists, which keeps a damaged save apart from one
        // that was not made yet.
        EXPECT_TRUE(SaveStore::Exists(c.key));
        const auto tried = SaveStore::TryLoad<std::int64_t>(c.key);
        EXPECT_EQ(tried.status, LoadStatus::damaged) << c.key;
        EXPECT_NE(tried.problem.find(c.reason), std::string::npos) << tried.problem;
        EXPECT_EQ(SaveStore::Load<std::int64_t>(c.key), 0);
        // Taking the lines also empties the record, so each key is counted afresh. The single line
        // is the warning from Load; TryLoad reports through its result and adds none.
        const auto lines = log->takeNew();
        ASSERT_EQ(lines.size(), 1u) << c.key;
        EXPECT_EQ(lines[0].level, platform::LogLevel::warning);
        EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
    }
    // Saving puts a regular file in place of each.
    ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{5}));
    EXPECT_EQ(SaveStore::Load<std::int32_t>("Etagen"), 5);
}

TEST_F(SaveHardeningTest, ABatchInWhichASaveFailedChangesNothingAndSaysWhichKeys) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1}));
    ASSERT_TRUE(SaveStore::Save("Name", Text{"alt"}));
    const Text longName(std::string(200, 'x'));
    // The limit holds only while the lambda runs, so the loads below work under normal conditions
    // again.
    const bool committed = withFullDisk([&] {
        SaveStore::Batch batch;
        SaveStore::Save("Geld3.txt", std::int64_t{2});  // too large for the limit, like the other two
        SaveStore::Save("Name", longName);
        SaveStore::Save("Etagen", std::int32_t{2});
        // The failures of the three saves were ignored above; the batch has kept them and must
        // return false here.
        return batch.commit();
    });
    EXPECT_FALSE(committed);
    // The old values must stand, and the key that was new must not exist: a batch takes effect
    // whole or not at all.
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 1);
    EXPECT_EQ(SaveStore::Load<Text>("Name"), Text{"alt"});
    EXPECT_FALSE(SaveStore::Exists("Etagen"));
    const auto lines = errors();
    EXPECT_NE(lines.find("nothing of this save was written"), std::string::npos) << lines;
    // The keys are listed in the order in which they were saved, and the message goes on past the
    // first failure.
    EXPECT_NE(lines.find("keys \"Geld3.txt\", \"Name\", \"Etagen\" could not be saved"), std::string::npos) << lines;
    // Files staged for the batch must be gone as well, or failed saves would fill up a disk that
    // is short of space already.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_FALSE(platform::isReplacementLeftover(entry.path().filename().string())) << entry.path();
}

// A reader of the folder, or another program's save, holds its lock for a moment:
// the save waits for it (the save on quit, too) instead of being lost.
TEST_F(SaveHardeningTest, ABatchWaitsForTheFolderWhileAnotherHoldsItsLock) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1}));
    // A shared lock is what a reader holds, an exclusive one what a writer holds; the save
    // conflicts with both.
    for (const int held : {LOCK_SH, LOCK_EX}) {
        // A flock lock belongs to the open file and not to the process, so a second open of the
        // folder can stand in for another program within this test.
        platform::FileDescriptor other(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY));
        // Without LOCK_NB a folder that is locked already would hang the test here instead of
        // failing it.
        ASSERT_EQ(::flock(other.get(), held | LOCK_NB), 0);
        // Closing the only descriptor gives up the lock. The 200 ms are meant to make the batch
        // meet a locked folder first and get it later.
        std::thread release([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            other.close();
        });
        SaveStore::Batch batch;
        const bool saved = SaveStore::Save("Geld3.txt", std::int64_t{2}) && SaveStore::Save("Etagen", std::int32_t{2});
        const bool committed = batch.commit();
        // The thread uses `other` by reference, so it must end before that goes out of scope;
        // destroying a thread that was not joined would also end the program.
        release.join();
        EXPECT_TRUE(saved && committed) << errors();
        EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 2);
        // Back to 1, so that the 2 expected in the next round cannot be left over from this one.
        ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1}));
    }
}

// Only a lock that a hung program keeps past the bound ends the wait.
TEST_F(SaveHardeningTest, ABatchThatFindsTheFolderBusyReportsFailure) {
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{1}));
    // Keeps the test short: the lock below is not released while the batch tries, so the wait runs
    // to its full bound.
    platform::setFolderLockBound(std::chrono::milliseconds(50));
    // Another process in the middle of its own save holds the folder's lock.
    platform::FileDescriptor other(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    SaveStore::Batch batch;
    // Within a batch, too, a save that cannot get the folder says so itself, before commit() sums
    // it up.
    EXPECT_FALSE(SaveStore::Save("Geld3.txt", std::int64_t{2}));
    EXPECT_FALSE(SaveStore::Save("Etagen", std::int32_t{2}));
    EXPECT_FALSE(batch.commit());
    // Released before the load, so that what is checked is the file's content and not another
    // wait.
    other.close();
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 1);
    EXPECT_NE(errors().find("under way"), std::string::npos) << errors();
    EXPECT_NE(errors().find("keys \"Geld3.txt\", \"Etagen\" could not be saved"), std::string::npos) << errors();
}

TEST_F(SaveHardeningTest, SaveFilesAreAlways0600AndCreatedFoldersAre0700) {
    // With a mask of 0 a file gets exactly the mode asked for when it is created. A usual mask
    // would strip bits and could hide that too wide a mode was requested.
    const mode_t previousMask = ::umask(0);  // the modes must not depend on the umask
    ASSERT_TRUE(platform::replaceWholeFile(at("Geld3.txt"), "from elsewhere").ok());
    ::chmod(at("Geld3.txt").c_str(), 0644);
    // The first save replaces a file with mode 0644, whose mode must not carry over; the later
    // ones replace files that the store wrote itself.
    for (std::int64_t value : {1, 2, 3}) {
        ASSERT_TRUE(SaveStore::Save("Geld3.txt", value));
        EXPECT_EQ(modeOf(at("Geld3.txt")), 0600u) << value;
        SaveStore::Batch batch;
        ASSERT_TRUE(SaveStore::Save("Geld3.txt", value));
        ASSERT_TRUE(SaveStore::Save("Etagen", std::int32_t{1}));
        ASSERT_TRUE(batch.commit());
        EXPECT_EQ(modeOf(at("Geld3.txt")), 0600u) << value;
        EXPECT_EQ(modeOf(at("Etagen")), 0600u) << value;
    }
    // Neither level of this path exists yet, and the key adds a third, so one save has to create
    // three folders, each with mode 0700.
    platform::setDataDir(at("neu/pfand"));
    ASSERT_TRUE(SaveStore::Save("sub/Name", Text{"a"}));
    ::umask(previousMask);
    EXPECT_EQ(modeOf(at("neu")), 0700u);
    EXPECT_EQ(modeOf(at("neu/pfand")), 0700u);
    EXPECT_EQ(modeOf(at("neu/pfand/sub")), 0700u);
    EXPECT_EQ(modeOf(at("neu/pfand/sub/Name")), 0600u);
}

TEST_F(SaveHardeningTest, AFailedSaveLeavesNoFolderBehind) {
    // The first key ends in a slash and the second in "..", so neither has a file name to write
    // to. They must be refused before a folder a or b is made.
    EXPECT_FALSE(SaveStore::Save("a/", true));
    EXPECT_FALSE(SaveStore::Save("b/c/..", true));
    // Here the key is fine and its two folders are needed, but writing the content fails; folders
    // made for this save have to be removed again.
    const bool saved = withFullDisk([] { return SaveStore::Save("neu/tief/Name", Text{std::string(200, 'x')}); });
    EXPECT_FALSE(saved);
    // A default-constructed iterator marks the end, so the distance is the number of entries: the
    // data folder must be empty.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
    EXPECT_NE(errors().find("\"a/\""), std::string::npos);
    EXPECT_NE(errors().find("does not name a file"), std::string::npos);
}
