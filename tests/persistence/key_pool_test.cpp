// Keys derived ahead: a file saved with one reads back with the password alone
// (so on any machine), each key serves one file, and another password's keys
// are never used.
#include <gtest/gtest.h>

#include "persistence/key_pool.h"
#include "persistence/save_file_codec.h"
#include "persistence/temp_save_folder.h"
#include "platform/files.h"

namespace {

const std::string gamePassword = "Pfand12345";

TEST(KeyPool, SavesWithKeysDerivedAheadReadBackWithThePasswordAlone) {
    TempSaveFolder folder;
    auto& pool = persistence::KeyPool::instance();
    EXPECT_EQ(pool.prepare(gamePassword, 3, 10), 3u);
    EXPECT_EQ(pool.prepare(gamePassword, 3, 10), 0u);  // full
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{4711}));
    ASSERT_TRUE(SaveStore::Save("Name", SaveStore::Text{"Turm"}));
    EXPECT_EQ(pool.ready(), 1u);
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 4711);
    EXPECT_EQ(SaveStore::Load<SaveStore::Text>("Name"), SaveStore::Text{"Turm"});
    // One salt a file: the two files share no header.
    std::string a, b;
    ASSERT_TRUE(platform::readWholeFile(folder.path() / "Geld3.txt", a).ok());
    ASSERT_TRUE(platform::readWholeFile(folder.path() / "Name", b).ok());
    EXPECT_NE(a.substr(0, 40), b.substr(0, 40));
    // Empty again, the store derives on the spot as before.
    pool.take(gamePassword);
    ASSERT_TRUE(SaveStore::Save("Geld3.txt", std::int64_t{5}));
    EXPECT_EQ(SaveStore::Load<std::int64_t>("Geld3.txt"), 5);
}

TEST(KeyPool, KeysOfAnotherPasswordAreNeverHandedOut) {
    auto& pool = persistence::KeyPool::instance();
    pool.prepare("another one", 2, 2);
    EXPECT_FALSE(pool.take(gamePassword));
    pool.prepare(gamePassword, 1, 1);
    EXPECT_EQ(pool.ready(), 1u);  // the other password's keys are gone
    const auto ready = pool.take(gamePassword);
    ASSERT_TRUE(ready);
    EXPECT_EQ(persistence::deriveCipherKey(gamePassword, ready->salt), ready->key);
    EXPECT_FALSE(pool.take(gamePassword));
}

}  // namespace
