#pragma once
// The game services of this device: the local player's profile, every posted
// score with its time and every unlocked achievement with its time, kept in one
// SQLite database in the data folder. Answers arrive at once, before the call
// returns, on the caller's (main) thread.
//
// Durability: the database runs in write-ahead-log mode with full syncs, so a
// committed post or unlock survives a crash of the game or of the machine. A
// file that is not a database or fails its quick check is moved aside (kept
// for inspection, never deleted) and sign-in fails; the next sign-in starts a
// fresh database.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/game_services/game_services.h"
#include "platform/sqlite_database.h"

namespace platform {

class SqliteGameServices final : public GameServices {
public:
    struct Options {
        std::filesystem::path databaseFile;
        // The local player's display name.
        std::string playerName;
        // Seconds since 1970, UTC; the system clock unless a test sets it.
        std::function<std::int64_t()> now;
    };

    explicit SqliteGameServices(Options options);
    ~SqliteGameServices() override;

    GameServices& activate(const GameServicesConfig& config) override;
    void authenticate(std::function<void(bool signedIn)> done) override;
    void reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool accepted)> done) override;
    using GameServices::showLeaderboard;
    void showLeaderboard(const std::string& leaderboardId, LeaderboardPeriod period) override;
    void unlockAchievement(const std::string& achievementId) override;
    void loadAchievements(const std::vector<std::string>& achievementIds,
                          std::function<void(std::optional<std::vector<AchievementState>>)> done) override;
    // Renames the signed-in profile, its scores and unlocks with it; a name
    // that another profile of this device holds signs in as that profile.
    void setPlayerName(const std::string& name) override;

    bool signedIn() const { return statements_.has_value(); }
    // The whole leaderboard of the period, best first; empty while signed out.
    std::vector<LeaderboardEntry> leaderboard(const std::string& leaderboardId, LeaderboardPeriod period = LeaderboardPeriod::all);
    std::string describeState() const override;
    // Statements executed on the database so far (over every sign-in).
    std::uint64_t statementsRun() const { return db_.statementsRun(); }
    const std::filesystem::path& databaseFile() const { return options_.databaseFile; }

    static constexpr int kSchemaVersion = 1;

private:
    struct Statements {
        sqlite::Statement insertScore;
        sqlite::Statement insertUnlock;
        sqlite::Statement board;
    };

    // Opens, checks and prepares the database; false (with the reason logged) when it cannot be used.
    bool open();
    bool openChecked();
    bool loadProfile();
    void moveAside(const std::string& reason);
    void close();
    void debug(const std::string& line) const;

    Options options_;
    bool debugLog_ = false;
    sqlite::Database db_;
    std::int64_t playerId_ = 0;
    // Set while signed in.
    std::optional<Statements> statements_;
    // The signed-in player's unlocks with their times: repeated requests cost no database work.
    std::map<std::string, std::int64_t, std::less<>> unlocked_;
    // Unlocks whose write failed in this sign-in: not tried again every frame.
    std::set<std::string, std::less<>> failedUnlocks_;
};

// The name a sign-in uses until the game gives one: never the system's user
// name, which is not the player's to publish.
inline constexpr const char* kProvisionalPlayerName = "Player";

}  // namespace platform
