// The save tool's whole-game commands: export, import, backups and restore. An
// import or a restore keeps the game there as a backup and replaces every key
// at once; a bad bundle is refused and nothing in the folder changes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/Stats.h"
#include "persistence/backups.h"
#include "persistence/game_transfer.h"
#include "persistence/save_bundle.h"
#include "persistence/save_worker.h"
#include "persistence/temp_save_folder.h"
#include "platform/files.h"
#include "platform/folder_locks.h"
#include "save_tool.h"
#include "support/bundle_edit.h"
#include "support/full_disk.h"

namespace {

// What one call of the tool left behind. Keeping the two streams apart lets a test check that
// results go to out and complaints to err.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Every file below the folder with its content; the store's spares and the owner lock aside.
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        // Spares and the lock may come and go without the game changing, so counting them would
        // make an unchanged folder look changed.
        if (!entry.is_regular_file() || platform::isReplacementLeftover(name) || name == platform::ownerLockName) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Paths are relative to the folder and the content is read in binary mode, so two maps are
        // equal exactly when the same files hold the same bytes.
        files[std::filesystem::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// The tool gets no --data-dir here and works on the current data folder. That lets a test point
// both the tool and the store at another folder with setDataDir.
class SaveToolBundles : public ::testing::Test {
protected:
    ToolRun run(std::vector<std::string> args) {
        std::istringstream in;
        std::ostringstream out, err;
        const int status = savetool::run(args, in, out, err);
        return {status, out.str(), err.str()};
    }
    // A whole game on disk with the given cash (and the guard that goes with it).
    void saveGame(std::int64_t cash) {
        // takeSnapshot reads these globals, not the disk. A test can therefore change Stats::Geld
        // alone to build a bundle that differs from the saved game.
        Stats::Geld = cash;
        Stats::SicherheitsGeld = -cash;
        ASSERT_TRUE(persistence::saveSnapshot(persistence::takeSnapshot()));
    }
    std::int64_t savedCash() { return SaveStore::Load<std::int64_t>("Geld3.txt"); }
    // Gives a path beside the save folder, not inside it, so contentsOf does not count the file:
    // for a folder /tmp/x, "bad.json" becomes /tmp/x-bad.json. Tests remove what they create
    // there.
    std::filesystem::path file(const std::string& name) { return folder.path().parent_path() / (folder.path().filename().string() + "-" + name); }

    TempSaveFolder folder;
};

TEST_F(SaveToolBundles, ExportThenImportElsewhereCarriesTheWholeGame) {
    saveGame(4242);
    const auto exported = file("export.json");
    const auto out = run({"export", exported.string()});
    ASSERT_EQ(out.status, 0) << out.err;
    const auto read = persistence::readBundleFile(exported);
    ASSERT_TRUE(read.bundle) << read.problem;
    EXPECT_EQ(read.bundle->cash(), 4242);
    // The globals have not changed since saveGame, so a new snapshot still equals what was
    // exported.
    EXPECT_EQ(read.bundle->values, persistence::takeSnapshot());

    // Another folder with another game: the import replaces it and keeps it as a backup.
    const auto original = folder.path();
    const auto other = file("other");
    std::filesystem::create_directories(other);
    platform::setDataDir(other);
    // Leaves the globals at 7 as well, so the 4242 found below can only come from the imported
    // file.
    saveGame(7);
    const auto in = run({"import", exported.string()});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_NE(in.out.find("cash 4242"), std::string::npos) << in.out;
    EXPECT_EQ(savedCash(), 4242);
    // The guard is the negated cash and has to arrive together with it.
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Anticheat3.txt"), -4242);
    const auto backups = persistence::listBackups();
    ASSERT_EQ(backups.size(), 1u);
    // The import stored the game it was about to replace, so the one backup holds the 7.
    EXPECT_EQ(persistence::readBackup(backups[0].name).bundle->cash(), 7);
    std::filesystem::remove_all(other);
    std::filesystem::remove(exported);
    platform::setDataDir(original);
}

TEST_F(SaveToolBundles, BackupsListsAndRestoreBringsOneBack) {
    saveGame(100);
    // The time is in seconds since 1970 and gives the backup its name: 1772360100 is 10:15:00 UTC
    // on 1 March 2026, hence backup-20260301T101500Z.json.
    ASSERT_TRUE(persistence::writeBackup(persistence::takeSnapshot(), 1'772'360'100).name);
    saveGame(200);
    // Carries a stamp one hour later than the good backup, so it comes first in the list, which
    // runs from newest to oldest.
    std::ofstream(persistence::backupsFolder() / "backup-20260301T111500Z.json") << "kaputt";
    const auto listed = run({"backups"});
    EXPECT_EQ(listed.status, 0);
    // A damaged backup is listed with its reason instead of being hidden, and the command still
    // ends with status 0.
    EXPECT_EQ(listed.out,
              "backup-20260301T111500Z.json\t2026-03-01T11:15:00Z\tdamaged: " +
                  (persistence::backupsFolder() / "backup-20260301T111500Z.json").string() +
                  ": it is no pfand save bundle (it does not begin with {\"format\":\"pfand-save\")\n"
                  "backup-20260301T101500Z.json\t2026-03-01T10:15:00Z\tlevel 1\tcash 100\n");

    // By its name, with or without ".json".
    const auto restored = run({"restore", "backup-20260301T101500Z"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(savedCash(), 100);
    EXPECT_NE(restored.out.find("kept as backup backup-"), std::string::npos) << restored.out;
    // The game it replaced (cash 200) is the newest backup now.
    const auto newest = persistence::listBackups().front();
    EXPECT_EQ(persistence::readBackup(newest.name).bundle->cash(), 200);
}

TEST_F(SaveToolBundles, ABadBundleIsRefusedAndNothingInTheFolderChanges) {
    saveGame(555);
    ASSERT_TRUE(persistence::writeBackup(persistence::takeSnapshot(), 1'772'360'100).name);
    // A sound bundle as text. Most cases below spoil this one in a single respect, so that just
    // the check they aim at can refuse it.
    const std::string good = *persistence::writeBundle(persistence::takeSnapshot(), 1'772'360'100).text;
    struct Case {
        const char* what;
        std::string content;
        const char* because;
    };
    // The resealed cases expect a reason other than the checksum, so the edited text has to get
    // past that check first. 2147483648 is one above the largest 32-bit integer, and the huge case
    // appends 2 MiB of spaces to a bundle that is otherwise good.
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2), "cut short"},
        {"changed", [&] {
             auto changed = good;
             // Replaces 11 characters with 11 others. Length and structure stay right, so nothing
             // but the checksum reveals the change.
             changed.replace(changed.find("\"value\":555"), 11, "\"value\":556");
             return changed;
         }(),
         "checksum"},
        {"newer", testing_support::resealed(good, "\"version\":1", "\"version\":3"), "newer than this game reads"},
        {"wrong type", testing_support::resealed(good, "\"value\":555", "\"value\":\"555\""), "\"Geld3.txt\" (long) holds"},
        {"out of range", testing_support::resealed(good, "\"key\":\"Level3.txt\",\"type\":\"int\",\"value\":1",
                                                   "\"key\":\"Level3.txt\",\"type\":\"int\",\"value\":2147483648"),
         "outside the 32-bit range"},
        {"huge", good + std::string(2 << 20, ' '), "larger than"},
        {"no bundle", "{\"Geld3.txt\": 1000000}", "no pfand save bundle"},
    };
    const auto before = contentsOf(folder.path());
    const auto bad = file("bad.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the import opens it.
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << c.content;
        const auto imported = run({"import", bad.string()});
        EXPECT_EQ(imported.status, 1);
        EXPECT_NE(imported.err.find("nothing was changed"), std::string::npos) << imported.err;
        EXPECT_NE(imported.err.find(c.because), std::string::npos) << imported.err;
        EXPECT_EQ(contentsOf(folder.path()), before);
    }
    // The first name would lead out of the backups folder; the second has the right form but
    // belongs to no backup.
    for (const std::string name : {"../x", "backup-19990101T000000Z.json"}) {
        EXPECT_EQ(run({"restore", name}).status, 1) << name;
        EXPECT_EQ(contentsOf(folder.path()), before);
    }
    std::filesystem::remove(bad);
    // The file was removed just above, so this is an import of a file that does not exist.
    EXPECT_EQ(run({"import", bad.string()}).status, 1);
    EXPECT_EQ(contentsOf(folder.path()), before);
}

TEST_F(SaveToolBundles, AnImportThatCannotBeWrittenChangesNothing) {
    saveGame(31);
    const auto incoming = file("in.json");
    // Changes memory only: the disk keeps the game with 31 while the bundle written next holds 99.
    Stats::Geld = 99;
    std::ofstream(incoming) << *persistence::writeBundle(persistence::takeSnapshot(), 1'772'360'100).text;
    const auto before = contentsOf(folder.path());
    // No room for the backup of the game there: nothing is replaced.
    const auto full = withFullDisk([&] { return run({"import", incoming.string()}); });
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("could not be kept as a backup first"), std::string::npos) << full.err;
    // The backup comes first and its failure stops the import, so a game is not replaced unless it
    // has been kept.
    EXPECT_EQ(contentsOf(folder.path()), before);

    // Room for the backup, none for the keys: the batch puts none of them in place.
    auto kept = persistence::writeBackup(persistence::takeSnapshot(), 1'772'360'100);
    ASSERT_TRUE(kept.name);
    const auto withBackup = contentsOf(folder.path());
    SaveStore::setEncoding(true);
    persistence::SaveBundle bundle = *persistence::readBundleFile(incoming).bundle;
    // Calls the storing step directly, since the whole import would already stop at its backup on
    // a full disk.
    const auto stored = withFullDisk([&] { return persistence::storeValues(bundle.values); });
    // storeValues returns the problem as text and nothing on success, so a true value here means
    // that it failed.
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find("cannot save"), std::string::npos) << *stored;
    EXPECT_EQ(contentsOf(folder.path()), withBackup);
    EXPECT_EQ(savedCash(), 31);
    std::filesystem::remove(incoming);
}

TEST_F(SaveToolBundles, RestoreAndImportRefuseWhileAGameOwnsTheFolder) {
    saveGame(8);
    const auto incoming = file("owned.json");
    // In memory and in the bundle the cash is now 9, on disk still 8; the last import shows the
    // switch.
    Stats::Geld = 9;
    std::ofstream(incoming) << *persistence::writeBundle(persistence::takeSnapshot(), 1'772'360'100).text;
    ASSERT_TRUE(persistence::writeBackup(persistence::takeSnapshot(), 1'772'360'100).name);
    // Plays the running game by taking the folder from within the test itself.
    platform::FolderOwnership game;
    ASSERT_EQ(game.take(folder.path(), platform::FolderOwnership::Wait::no), platform::FolderOwnership::Outcome::owned);
    const auto before = contentsOf(folder.path());
    for (const auto& args : std::vector<std::vector<std::string>>{{"import", incoming.string()}, {"restore", "backup-20260301T101500Z.json"}}) {
        const auto refused = run(args);
        EXPECT_EQ(refused.status, 1) << args[0];
        EXPECT_NE(refused.err.find("--wait"), std::string::npos) << refused.err;
        EXPECT_EQ(contentsOf(folder.path()), before);
    }
    // Reading goes on while the game runs.
    EXPECT_EQ(run({"backups"}).status, 0);
    EXPECT_EQ(run({"export", file("while-owned.json").string()}).status, 0);
    game.release();
    // The same command now succeeds, so ownership was the only thing that stood in its way.
    EXPECT_EQ(run({"import", incoming.string()}).status, 0);
    EXPECT_EQ(savedCash(), 9);
    std::filesystem::remove(incoming);
    std::filesystem::remove(file("while-owned.json"));
}

TEST_F(SaveToolBundles, ExportNeedsASavedGame) {
    const auto out = run({"export", file("none.json").string()});
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.err.find("there is no saved game"), std::string::npos) << out.err;
    // The refusal comes without creating the target file.
    EXPECT_FALSE(std::filesystem::exists(file("none.json")));
}

}  // namespace
