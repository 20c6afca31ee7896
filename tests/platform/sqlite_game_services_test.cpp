// The device's game services on SQLite: sign-in opens (or creates) the
// database, posts and unlocks are kept with their times and survive a reopen,
// the leaderboard ranks players, repeated unlock requests cost no database
// work, and a damaged file is moved aside rather than lost.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/debug_log.h"
#include "platform/game_services/sqlite_game_services.h"
#include "support/temp_data_folder.h"

namespace {

using platform::LeaderboardEntry;
using platform::SqliteGameServices;

// Runs the provider against a real SQLite file, with a clock the test sets and a sink that records
// the log. GoogleTest builds a new fixture for each test, so clock and recorder start over.
// Providers made for different players share the one file, which is how the tests put several
// players on one device and reopen a database.
class SqliteServices : public ::testing::Test {
protected:
    // The sink is registered outside the fixture, so the destructor has to take it out again, or
    // lines logged by later tests would still reach it.
    SqliteServices() { platform::log::addSink(log); }
    ~SqliteServices() override { platform::log::removeSink(log); }

    std::filesystem::path file() const { return folder.path() / "game-services" / "local.sqlite"; }

    // A provider for player on the shared file, its clock at now.
    std::unique_ptr<SqliteGameServices> provider(const std::string& player = "Anna") {
        // The clock reads the fixture's now at each call, so changing now also moves the time for
        // providers that already exist. They must not outlive the fixture.
        return std::make_unique<SqliteGameServices>(SqliteGameServices::Options{file(), player, [this] { return now; }});
    }
    static bool signIn(SqliteGameServices& services) {
        // The callback writes to a local variable, so it has to run before authenticate returns.
        // The optional tells a refusal from no answer at all: the second is reported as a failure
        // and then treated as false.
        std::optional<bool> answer;
        services.authenticate([&](bool ok) { answer = ok; });
        EXPECT_TRUE(answer.has_value()) << "no answer before returning";
        return answer.value_or(false);
    }
    static bool post(SqliteGameServices& services, std::int64_t score, const std::string& board = "LB") {
        // Here a missing answer is not reported on its own; it counts as a post that failed.
        std::optional<bool> answer;
        services.reportScore(score, board, [&](bool ok) { answer = ok; });
        return answer.value_or(false);
    }
    static std::optional<platform::AchievementState> state(SqliteGameServices& services, const std::string& id) {
        std::optional<platform::AchievementState> found;
        services.loadAchievements({id}, [&](auto states) {
            // One id is asked for, so its state is the first entry. The result stays empty when
            // the provider hands over no states, as it does before a sign-in.
            if (states) found = states->at(0);
        });
        return found;
    }
    // Something that is not a database where the database belongs.
    void writeFile(const std::string& content) {
        // An output stream does not create folders, so the parent has to exist first. The stream
        // in the next statement is a temporary and closes at its end, so the content is on disk
        // before a provider opens the file.
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << content;
    }
    // The first column of the first row of a query on the file, read past the provider.
    std::int64_t queryNumber(const char* sql) {
        sqlite3* db = nullptr;
        // Any failure along the chain below leaves -1, which no count can be. The file is opened
        // read-only, so a missing database is not created by looking at it.
        std::int64_t answer = -1;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            answer = sqlite3_column_int64(statement, 0);
        // The statement has to be finalized before the connection is closed, because sqlite3_close
        // refuses while one is still open. Finalizing a null statement does nothing, so this also
        // holds when preparing failed.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return answer;
    }
    std::string readAll(const std::filesystem::path& path) {
        // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
        // string.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    TempDataFolder folder;
    std::int64_t now = 1766577600;  // 2025-12-24 12:00 UTC
    std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
};

TEST_F(SqliteServices, SignInCreatesTheDatabaseWithAWriteAheadLog) {
    auto services = provider();
    EXPECT_FALSE(services->signedIn());
    EXPECT_TRUE(signIn(*services));
    EXPECT_TRUE(services->signedIn());
    ASSERT_TRUE(std::filesystem::exists(file()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Write-ahead logging is recorded in the database file itself, so a second connection can see
    // the mode the provider chose.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(SqliteServices, SignedOutNothingIsPostedOrUnlocked) {
    auto services = provider();
    EXPECT_FALSE(post(*services, 500));
    services->unlockAchievement("A");
    EXPECT_FALSE(state(*services, "A").has_value());
    EXPECT_TRUE(services->leaderboard("LB").empty());
    // Checked after the post, the unlock and both reads, so none of them may have run a statement.
    // The missing file shows that only a sign-in creates the database.
    EXPECT_EQ(services->statementsRun(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SqliteServices, EveryPostIsKeptAndTheBestScoreRanksWithTheTimeItWasFirstReached) {
    {
        auto anna = provider("Anna");
        ASSERT_TRUE(signIn(*anna));
        EXPECT_TRUE(post(*anna, 300));
        now += 10;
        EXPECT_TRUE(post(*anna, 900));
        now += 10;
        EXPECT_TRUE(post(*anna, 900));  // the same best later: the first time counts
        EXPECT_TRUE(post(*anna, 5, "other board"));
    }
    // Anna's provider is gone by now, so her rows come from the file. The clock stands at
    // 1766577620, and the 100 seconds added below put the posts of Bert and Carla at 1766577720.
    auto bert = provider("Bert");
    ASSERT_TRUE(signIn(*bert));
    now += 100;
    EXPECT_TRUE(post(*bert, 900));
    EXPECT_TRUE(post(*bert, 20));
    auto carla = provider("Carla");
    ASSERT_TRUE(signIn(*carla));
    EXPECT_TRUE(post(*carla, 0));
    // Equal scores share a rank and the next rank is skipped: 900 and 900 are both 1, then 0 is 3.
    // Anna's time is that of her first 900, ten seconds after the start. The last field marks the
    // player whose provider is asked, here Bert.
    EXPECT_EQ(bert->leaderboard("LB"),
              (std::vector<LeaderboardEntry>{{1, "Anna", 900, 1766577610, false},
                                             {1, "Bert", 900, 1766577720, true},
                                             {3, "Carla", 0, 1766577720, false}}));
    EXPECT_EQ(carla->leaderboard("other board"), (std::vector<LeaderboardEntry>{{1, "Anna", 5, 1766577620, false}}));
    // Four posts by Anna, two by Bert and one by Carla make 7, so lower and repeated scores are
    // stored too and not just the best one.
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM scores"), 7);
    EXPECT_EQ(queryNumber("SELECT posted_at FROM scores WHERE score = 20"), 1766577720);
}

// The name the player types renames the profile: the scores and unlocks go
// with it. A name another profile of the device holds is that profile; before
// a sign-in, the name is the one the sign-in uses.
TEST_F(SqliteServices, ANewNameRenamesTheProfileAndATakenOneIsThatProfile) {
    // Bert's profile has to exist before the second provider signs in, so that his name is already
    // taken when it is chosen below.
    auto bert = provider("Bert");
    ASSERT_TRUE(signIn(*bert));
    ASSERT_TRUE(post(*bert, 50));
    bert.reset();

    auto services = provider("Player");
    services->setPlayerName("Anna");  // not signed in yet
    ASSERT_TRUE(signIn(*services));
    ASSERT_TRUE(post(*services, 700));
    services->unlockAchievement("A");
    services->setPlayerName("Anna Lena");
    EXPECT_EQ(services->leaderboard("LB"),
              (std::vector<LeaderboardEntry>{{1, "Anna Lena", 700, 1766577600, true}, {2, "Bert", 50, 1766577600, false}}));
    EXPECT_TRUE(state(*services, "A")->unlocked);
    // No profile is left under the old name, so the new name replaced it rather than starting a
    // second profile.
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM players WHERE name = 'Anna'"), 0);

    // The provider stays signed in and changes profile. The scores stay where they were, only the
    // mark for the own row moves to Bert, and the unlock remains with Anna Lena.
    services->setPlayerName("Bert");
    ASSERT_TRUE(services->signedIn());
    EXPECT_EQ(services->leaderboard("LB"),
              (std::vector<LeaderboardEntry>{{1, "Anna Lena", 700, 1766577600, false}, {2, "Bert", 50, 1766577600, true}}));
    EXPECT_FALSE(state(*services, "A")->unlocked);
}

TEST_F(SqliteServices, RowsAndUnlocksSurviveAReopen) {
    {
        auto services = provider();
        ASSERT_TRUE(signIn(*services));
        ASSERT_TRUE(post(*services, 1234));
        services->unlockAchievement("A");
    }
    // An hour passes between the two runs, so the times expected below can only be the stored
    // ones; anything stamped now would read 1766581200.
    now += 3600;
    auto again = provider();
    ASSERT_TRUE(signIn(*again));
    EXPECT_EQ(again->leaderboard("LB"), (std::vector<LeaderboardEntry>{{1, "Anna", 1234, 1766577600, true}}));
    const auto unlocked = state(*again, "A");
    ASSERT_TRUE(unlocked);
    EXPECT_TRUE(unlocked->unlocked);
    EXPECT_EQ(unlocked->unlockedAt, 1766577600);
    // An id that was never unlocked still gets a state, one that says locked, rather than being
    // left out.
    EXPECT_FALSE(state(*again, "B")->unlocked);
}

TEST_F(SqliteServices, AnUnlockIsStoredOnceAndLaterRequestsCostNoDatabaseWork) {
    auto services = provider();
    ASSERT_TRUE(signIn(*services));
    // The counter includes whatever the sign-in ran, so only differences from here on are
    // compared.
    const auto beforeUnlock = services->statementsRun();
    services->unlockAchievement("A");
    EXPECT_EQ(services->statementsRun(), beforeUnlock + 1);
    const auto afterUnlock = services->statementsRun();
    for (int frame = 0; frame < 1000; ++frame) {
        // The clock moves with every request. If a later one were written over the first, the
        // unlock time would move from 1766577600 towards 1766578600.
        now += 1;
        services->unlockAchievement("A");
    }
    EXPECT_EQ(services->statementsRun(), afterUnlock);
    EXPECT_EQ(state(*services, "A")->unlockedAt, 1766577600);
    // Another player on the same device has their own unlocks.
    auto other = provider("Bert");
    ASSERT_TRUE(signIn(*other));
    EXPECT_FALSE(state(*other, "A")->unlocked);
}

TEST_F(SqliteServices, AnUnlockThatCannotBeWrittenIsNotTriedAgainInEveryFrame) {
    auto services = provider();
    ASSERT_TRUE(signIn(*services));
    // The table goes away behind the provider's back, so the write fails.
    sqlite3* db = nullptr;
    // A second connection drops the table while the provider stays signed in, so the provider
    // learns of it only when its write fails.
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE achievements", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const auto before = services->statementsRun();
    for (int frame = 0; frame < 60; ++frame) services->unlockAchievement("A");
    // The failed attempt counts as one statement and the other 59 requests add none, so a failure
    // is remembered just as a success is.
    EXPECT_EQ(services->statementsRun(), before + 1);
    // Being remembered does not make it unlocked: the state still says locked.
    EXPECT_FALSE(state(*services, "A")->unlocked);
    int warnings = 0;
    for (const auto& line : log->lines())
        if (line.level == platform::LogLevel::warning && line.text.starts_with("game services: achievement A not kept: ")) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(SqliteServices, AFileThatIsNotADatabaseIsMovedAsideAndTheNextSignInStartsAfresh) {
    writeFile("these are not the bytes of a database, just some text that got here\n");
    auto services = provider();
    // The sign-in that finds the damage moves the file and answers no. It does not start a new
    // database within the same call.
    EXPECT_FALSE(signIn(*services));
    EXPECT_FALSE(services->signedIn());
    EXPECT_FALSE(std::filesystem::exists(file()));
    const auto aside = folder.filesStartingWith("game-services", "local.sqlite.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    // The suffix is the provider's clock written as UTC date and time, so the fixed now of
    // 1766577600 gives exactly this name.
    EXPECT_EQ(aside[0], "local.sqlite.damaged-20251224-120000");
    EXPECT_EQ(readAll(folder.path() / "game-services" / aside[0]),
              "these are not the bytes of a database, just some text that got here\n");
    EXPECT_TRUE(log->contains(platform::LogLevel::warning,
                              "game services: " + file().string() + " is damaged (file is not a database); kept as " +
                                  (folder.path() / "game-services" / aside[0]).string() +
                                  ", the next sign-in starts a new one"));
    // The retry finds a fresh database.
    EXPECT_TRUE(signIn(*services));
    EXPECT_TRUE(post(*services, 1));
}

TEST_F(SqliteServices, ADatabaseWithDamagedPagesFailsItsCheckAndIsMovedAside) {
    {
        auto services = provider();
        ASSERT_TRUE(signIn(*services));
        // The rows are there to make the file large enough: it must exceed 16384 bytes, so that
        // several pages lie behind the first 4096 bytes.
        for (int i = 0; i < 400; ++i) ASSERT_TRUE(post(*services, i));
    }
    // The write-ahead log is folded into the file when the last connection closes.
    ASSERT_FALSE(std::filesystem::exists(file().string() + "-wal"));
    std::string bytes = readAll(file());
    ASSERT_GT(bytes.size(), 4u * 4096u);
    // Keep the header page, scramble the pages after it.
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) & 0xff);
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;
    auto services = provider();
    EXPECT_FALSE(signIn(*services));
    // The file goes aside with its (empty) log and index.
    auto aside = folder.filesStartingWith("game-services", "local.sqlite.damaged-");
    // Sorted so that the comparison does not depend on the order in which the folder lists its
    // files.
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{"local.sqlite.damaged-20251224-120000", "local.sqlite.damaged-20251224-120000-shm",
                                               "local.sqlite.damaged-20251224-120000-wal"}));
    EXPECT_TRUE(signIn(*services));
    EXPECT_TRUE(services->leaderboard("LB").empty());
}

TEST_F(SqliteServices, ADamagedDatabaseGoesAsideTogetherWithItsLogUnchanged) {
    {
        auto services = provider();
        ASSERT_TRUE(signIn(*services));
        for (int i = 0; i < 400; ++i) ASSERT_TRUE(post(*services, i));
    }
    // The game stopped after committing more rows: they are in the log, not yet in the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    // Closing the last connection normally copies the log into the file and deletes it. This
    // switch leaves the log in place and has to be set before the close below.
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO scores (player_id, leaderboard, score, posted_at) VALUES (1, 'LB', 100000, 1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    sqlite3_close(db);
    // These are the bytes of the write-ahead log; within this test the name hides the fixture's
    // log recorder.
    const std::string log = readAll(file().string() + "-wal");
    ASSERT_FALSE(log.empty());
    // Read only after the connection is closed, then scrambled past the first 4096 bytes. The
    // result is kept so that the moved file can be compared with exactly what was written here.
    std::string bytes = readAll(file());
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) & 0xff);
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;

    auto services = provider();
    EXPECT_FALSE(signIn(*services));
    const auto asideFile = folder.path() / "game-services" / "local.sqlite.damaged-20251224-120000";
    ASSERT_TRUE(std::filesystem::exists(asideFile));
    // Compared whole, not printed: the bytes are binary.
    EXPECT_TRUE(readAll(asideFile) == bytes) << "the damaged file was changed before it went aside";
    EXPECT_TRUE(readAll(asideFile.string() + "-wal") == log) << "the log did not go aside with its file";
    // A log left behind would lie beside the next database created under this name, although its
    // rows belong to the old one.
    EXPECT_FALSE(std::filesystem::exists(file().string() + "-wal"));
}

TEST_F(SqliteServices, AFolderThatCannotBeMadeFailsSignInAndMovesNothing) {
    // A file where the database's folder belongs.
    std::ofstream(folder.path() / "game-services") << "in the way";
    auto services = provider();
    EXPECT_FALSE(signIn(*services));
    EXPECT_EQ(readAll(folder.path() / "game-services"), "in the way");
}

TEST_F(SqliteServices, ADataFolderNamedLikeAnAddressIsStillAFolder) {
    // A relative data folder whose name starts like a database address.
    std::filesystem::current_path(folder.path());
    // SQLite can read a name starting with "file:" as a URI and drop that prefix. The last check
    // wants the folder called file:saves itself, so the name must be taken literally.
    SqliteGameServices services({"file:saves/game-services/local.sqlite", "Anna", [this] { return now; }});
    ASSERT_TRUE(signIn(services));
    EXPECT_TRUE(post(services, 7));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "file:saves" / "game-services" / "local.sqlite"));
}

TEST_F(SqliteServices, ADatabaseThatCannotBeOpenedIsNotTakenForDamaged) {
    // A folder where the database file belongs: it cannot be opened, but nothing in it is damaged.
    std::filesystem::create_directories(file());
    auto services = provider();
    EXPECT_FALSE(signIn(*services));
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_TRUE(folder.filesStartingWith("game-services", "local.sqlite.damaged-").empty());
    bool explained = false;
    for (const auto& line : log->lines())
        explained |= line.level == platform::LogLevel::warning && line.text.starts_with("game services: cannot open " + file().string());
    EXPECT_TRUE(explained);
}

TEST_F(SqliteServices, ADatabaseOfANewerGameIsLeftAsItIs) {
    {
        auto services = provider();
        ASSERT_TRUE(signIn(*services));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    // SQLite keeps user_version in the file for the application's own use. A version the provider
    // does not know makes the sign-in fail, but the file is not damaged, so it must stay under its
    // name where a newer game can still open it.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto services = provider();
    EXPECT_FALSE(signIn(*services));
    EXPECT_TRUE(std::filesystem::exists(file()));
    EXPECT_TRUE(folder.filesStartingWith("game-services", "local.sqlite.damaged-").empty());
}

}  // namespace
