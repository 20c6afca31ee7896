// An earlier game found at a new game's start whose files the game cannot read
// for a cause outside them (here: no save_password setting) is neither moved
// aside nor backed up with defaults: the new game saves nothing until the files
// read, then the earlier game goes into its backup whole and the new game saves.
#include "persistence/backups.h"
#include "persistence/save_bundle.h"
#include "platform/files.h"
#include "savegame_fixture.h"

namespace {

using savegame_testing::SaveGame;

TEST_F(SaveGame, AnEarlierGameThatCannotBeReadIsBackedUpOnlyOnceItReads) {
    writeSave("erst.txt");
    const auto savedCash = std::get<std::int64_t>(savegame_testing::sampleValue(5));
    std::string before;
    ASSERT_TRUE(platform::readWholeFile(SaveStore::pathOf("Geld3.txt"), before).ok());
    SaveStore::setPassword(std::nullopt);
    loadGameScene();
    frames(1);
    EXPECT_TRUE(object("Canvas/FruehererSpielstand/NichtGesichert").active());
    EXPECT_FALSE(the<savesystem>().heldBack().empty());
    EXPECT_FALSE(std::filesystem::exists(dataDir / "damaged"));
    press("Canvas/FruehererSpielstand/OK");
    press("Canvas/Spracheauswählen/Sprache0");
    wait(61);
    persistence::SaveWorker::instance().wait();
    std::string after;
    ASSERT_TRUE(platform::readWholeFile(SaveStore::pathOf("Geld3.txt"), after).ok());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(persistence::listBackups().empty());

    SaveStore::setPassword("TestPass01");
    wait(61);
    EXPECT_EQ(read<std::int64_t>("Geld3.txt"), 1);  // the new game has saved
    const auto backups = persistence::listBackups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(persistence::readBackup(backups.front().name).bundle->cash(), savedCash);
}

}  // namespace
