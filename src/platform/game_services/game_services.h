#pragma once
// The game-services platform: sign-in of the local player, a cash leaderboard
// of all time, the week and the day, achievements, and for a player kept on a
// server the devices of that player and a cloud save. The game calls these from
// the main thread and expects the completion callbacks there too.
//
// The game only knows this interface. The front end installs the device's
// provider (makeDeviceGameServices): with the setting game_services_url empty
// the local one (sqlite_game_services.h), which keeps the player's profile,
// scores and unlocks in the data folder; with an address the online one
// (online_game_services.h), which talks to pfand-services there. A provider
// without screens of its own shows its lists on the game's own screens, which
// register themselves here while their scene lives. What a provider does not
// have (devices and a cloud save on this device alone) answers "unavailable".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct GameServicesConfig {
    // Turns on the client's own debug log.
    bool debugLog = false;
};

// One player's line of a leaderboard: the best score and when it was posted.
struct LeaderboardEntry {
    int rank = 0;  // equal scores share a rank
    std::string player;
    std::int64_t bestScore = 0;
    std::int64_t postedAt = 0;  // seconds since 1970, UTC
    bool own = false;           // the signed-in player's line
    bool operator==(const LeaderboardEntry&) const = default;
};

// The periods of a leaderboard: all time, the ISO week and the day, in UTC.
enum class LeaderboardPeriod { all, week, day };
// "all", "week", "day", as the server names them.
std::string_view periodName(LeaderboardPeriod period);
// When the period holding the time begins (seconds since 1970, UTC): the
// Monday of its ISO week at 00:00, its day at 00:00, or 0 for all time.
std::int64_t periodStart(LeaderboardPeriod period, std::int64_t seconds);

// How many lines of the top a provider gives, and how many above and below the
// player's own it gives when that is further down.
inline constexpr int kLeaderboardTopLines = 10;
inline constexpr int kLeaderboardAroundLines = 2;

struct LeaderboardView {
    bool signedIn = false;
    LeaderboardPeriod period = LeaderboardPeriod::all;
    std::vector<LeaderboardEntry> entries;  // the top of the board, best first
    // The lines around the player's own (its own among them), best first, when
    // it is ranked below the top; empty otherwise.
    std::vector<LeaderboardEntry> around;
    int players = 0;  // how many players the board holds in the period
    // A page kept from the last time the server answered, shown because it
    // cannot be reached now; fetchedAt says when that was (seconds since 1970, UTC).
    bool stale = false;
    std::int64_t fetchedAt = 0;
    // The server cannot be reached and no page of this board was kept.
    bool unreachable = false;
};

struct AchievementState {
    std::string id;
    bool unlocked = false;
    std::int64_t unlockedAt = 0;  // seconds since 1970, UTC; 0 while locked
};

// The player's online account on this device, for the settings screen.
struct AccountState {
    bool online = false;    // the player is kept on a server: devices and a cloud save
    bool signedIn = false;  // signed in to it now
    std::string playerId;
    std::string displayName;
    bool recoveryCodeWaiting = false;  // a recovery code not shown yet
};

enum class AccountOutcome {
    done,
    offline,      // the server cannot be reached, or the player is not signed in
    refused,      // the code is unknown, used or expired
    unavailable,  // this provider keeps no online account
    failed,       // something else went wrong (logged)
};
struct AccountAnswer {
    AccountOutcome outcome = AccountOutcome::unavailable;
    std::string code;           // the link or recovery code made
    std::int64_t expiresAt = 0;  // when a link code stops working (seconds since 1970, UTC)
};
enum class CodeKind { link, recovery };

// The whole-save bundle as the cloud keeps it.
struct CloudSave {
    std::string bundle;
    std::int64_t version = 0;
    std::int64_t writtenAt = 0;  // seconds since 1970, UTC, by the server's clock
    // This device wrote it or continued from it: nothing new from another device.
    bool known = false;
};
enum class CloudOutcome { found, none, offline, unavailable };

// The game's side of a cloud save that another device replaced in between: it
// keeps the save with the most progress (see persistence/cloud_save.h).
class CloudSaveHandler {
public:
    virtual ~CloudSaveHandler() = default;
    // mine was not stored: theirs is the cloud's newest. Main thread.
    virtual void cloudSaveConflict(const std::string& mine, const CloudSave& theirs) = 0;
    // A read of the cloud save found the server unreachable, and now it is
    // signed in: the game may ask again (a read is never sent again by itself).
    virtual void cloudSaveReachable() {}
};

// The view of a whole ranked board (best first, ranks set): its top lines, and
// the lines around the player's own when it is further down.
LeaderboardView viewOfBoard(bool signedIn, LeaderboardPeriod period, const std::vector<LeaderboardEntry>& board);

// A game screen that shows a leaderboard over the game.
class LeaderboardDisplay {
public:
    virtual ~LeaderboardDisplay() = default;
    virtual void showLeaderboard(const LeaderboardView& view) = 0;
};

class GameServices {
public:
    virtual ~GameServices() = default;

    // Builds the default client configuration with the given options,
    // initialises the client with it and makes it the active service, which
    // it returns.
    virtual GameServices& activate(const GameServicesConfig& config) = 0;
    // Calls done once, with true when the local player is signed in.
    virtual void authenticate(std::function<void(bool signedIn)> done) = 0;
    // Calls done once, with true when the leaderboard accepted the score.
    virtual void reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool accepted)> done) = 0;
    // Shows the leaderboard screen over the game, for the period.
    virtual void showLeaderboard(const std::string& leaderboardId, LeaderboardPeriod period) = 0;
    void showLeaderboard(const std::string& leaderboardId) { showLeaderboard(leaderboardId, LeaderboardPeriod::all); }
    // Fire and forget: a failed unlock is not reported.
    virtual void unlockAchievement(const std::string& achievementId) = 0;
    // Calls done once with the state of each id, in order; with nothing while
    // no player is signed in.
    virtual void loadAchievements(const std::vector<std::string>& achievementIds,
                                  std::function<void(std::optional<std::vector<AchievementState>>)> done) = 0;

    // The name the local player goes by on leaderboards from now on (never
    // empty; the game chooses it). The player's scores and unlocks go with it;
    // before a sign-in it is the name the sign-in uses.
    virtual void setPlayerName(const std::string& name) = 0;

    // What the runner's `print GameServices` shows: signed in, what waits to be sent.
    virtual std::string describeState() const { return "local"; }

    // The online account; a provider that keeps none answers unavailable.
    virtual AccountState account() const { return {}; }
    // A one-time code with which a second device joins this player.
    virtual void makeLinkCode(std::function<void(AccountAnswer)> done) { answerUnavailable(std::move(done)); }
    // A new recovery code, shown once, that brings this player back after a reinstall.
    virtual void makeRecoveryCode(std::function<void(AccountAnswer)> done) { answerUnavailable(std::move(done)); }
    // Signs this device in to the player of a link or recovery code; on a used
    // recovery code the answer holds the new one.
    virtual void joinWithCode(CodeKind kind, const std::string& code, std::function<void(AccountAnswer)> done) {
        (void)kind, (void)code;
        answerUnavailable(std::move(done));
    }
    // The recovery code made with the player and not shown yet, once; then it is forgotten.
    virtual std::optional<std::string> takeRecoveryCode() { return std::nullopt; }

    // Keeps the bundle as the player's cloud save: sent when the server can be
    // reached, an unsent older one replaced. It replaces the cloud version this
    // device knows, or the version given.
    virtual void storeCloudSave(std::string bundle, std::int64_t replaces = 0) { (void)bundle, (void)replaces; }
    // The cloud's newest save (read now, never replayed later).
    virtual void loadCloudSave(std::function<void(CloudOutcome, std::optional<CloudSave>)> done) {
        if (done) done(CloudOutcome::unavailable, std::nullopt);
    }
    // This device continues from that version: unsent saves of the game before are dropped.
    virtual void adoptCloudSave(std::int64_t version) { (void)version; }
    // Who decides a conflict (null: nobody now; a conflict waits for the next one).
    virtual void setCloudSaveHandler(CloudSaveHandler* handler) { (void)handler; }

private:
    static void answerUnavailable(std::function<void(AccountAnswer)> done) {
        if (done) done({AccountOutcome::unavailable, {}, 0});
    }
};

// In memory, answering at once before returning; nothing is kept beyond the
// process. Tests install it with the answers they need and read back what the
// game asked for.
class LocalGameServices final : public GameServices {
public:
    struct Options {
        // What authenticate answers; false plays a player without network.
        bool signInSucceeds = true;
    };
    struct Score {
        std::int64_t score;
        std::string leaderboardId;
        bool accepted;
    };

    LocalGameServices() = default;
    explicit LocalGameServices(Options options) : options_(options) {}

    GameServices& activate(const GameServicesConfig& config) override;
    void authenticate(std::function<void(bool signedIn)> done) override;
    void reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool accepted)> done) override;
    using GameServices::showLeaderboard;
    void showLeaderboard(const std::string& leaderboardId, LeaderboardPeriod period) override;
    void unlockAchievement(const std::string& achievementId) override;
    void loadAchievements(const std::vector<std::string>& achievementIds,
                          std::function<void(std::optional<std::vector<AchievementState>>)> done) override;
    void setPlayerName(const std::string& name) override { playerName_ = name; }

    const std::string& playerName() const { return playerName_; }
    // What the next authenticate answers.
    void setSignInSucceeds(bool succeeds) { options_.signInSucceeds = succeeds; }
    bool signedIn() const { return signedIn_; }
    int activations() const { return activations_; }
    const std::vector<GameServicesConfig>& configs() const { return configs_; }
    int authentications() const { return authentications_; }
    const std::vector<Score>& scores() const { return scores_; }
    const std::vector<std::string>& leaderboardsShown() const { return leaderboardsShown_; }
    const std::vector<LeaderboardPeriod>& periodsShown() const { return periodsShown_; }
    // Every unlock the game asked for, signed in or not, in order.
    const std::vector<std::string>& unlockRequests() const { return unlockRequests_; }
    // The achievements unlocked: requested while signed in.
    const std::set<std::string>& unlocked() const { return unlocked_; }

    std::string describeState() const override { return signedIn_ ? "local signed_in=true" : "local signed_in=false"; }

private:
    Options options_;
    std::string playerName_ = "Player";
    bool signedIn_ = false;
    int activations_ = 0;
    std::vector<GameServicesConfig> configs_;
    int authentications_ = 0;
    std::vector<Score> scores_;
    std::vector<std::string> leaderboardsShown_;
    std::vector<LeaderboardPeriod> periodsShown_;
    std::vector<std::string> unlockRequests_;
    std::set<std::string> unlocked_;
};

// The process's game services; a LocalGameServices until one is installed.
GameServices& gameServices();
// Installs services for the rest of the process; null puts a fresh local stand-in back.
void setGameServices(std::unique_ptr<GameServices> services);

class SecretStore;

// The provider of this device, keeping its data in the data folder; the
// front end installs it when the game starts. With the setting
// game_services_url set it is the online provider, which keeps its secrets in
// secrets (a store in memory when null).
std::unique_ptr<GameServices> makeDeviceGameServices(std::shared_ptr<SecretStore> secrets = nullptr);

// The game screen showing leaderboards while its scene lives; null when none.
LeaderboardDisplay* leaderboardDisplay();
void setLeaderboardDisplay(LeaderboardDisplay* screen);

}  // namespace platform
