#pragma once
// The game-services platform: sign-in of the local player, a cash leaderboard
// and achievements. The game calls these from the main thread and expects the
// completion callbacks there too.
//
// The game only knows this interface. The front end installs the device's
// provider (makeDeviceGameServices), which keeps the player's profile, scores
// and unlocks in the data folder; a networked one can take its place without
// the game changing. A provider without screens of its own shows its lists on
// the game's own screens, which register themselves here while their scene lives.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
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

struct LeaderboardView {
    bool signedIn = false;
    std::vector<LeaderboardEntry> entries;  // best first
};

struct AchievementState {
    std::string id;
    bool unlocked = false;
    std::int64_t unlockedAt = 0;  // seconds since 1970, UTC; 0 while locked
};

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
    // Shows the leaderboard screen over the game.
    virtual void showLeaderboard(const std::string& leaderboardId) = 0;
    // Fire and forget: a failed unlock is not reported.
    virtual void unlockAchievement(const std::string& achievementId) = 0;
    // Calls done once with the state of each id, in order; with nothing while
    // no player is signed in.
    virtual void loadAchievements(const std::vector<std::string>& achievementIds,
                                  std::function<void(std::optional<std::vector<AchievementState>>)> done) = 0;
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
    void showLeaderboard(const std::string& leaderboardId) override;
    void unlockAchievement(const std::string& achievementId) override;
    void loadAchievements(const std::vector<std::string>& achievementIds,
                          std::function<void(std::optional<std::vector<AchievementState>>)> done) override;

    // What the next authenticate answers.
    void setSignInSucceeds(bool succeeds) { options_.signInSucceeds = succeeds; }
    bool signedIn() const { return signedIn_; }
    int activations() const { return activations_; }
    const std::vector<GameServicesConfig>& configs() const { return configs_; }
    int authentications() const { return authentications_; }
    const std::vector<Score>& scores() const { return scores_; }
    const std::vector<std::string>& leaderboardsShown() const { return leaderboardsShown_; }
    // Every unlock the game asked for, signed in or not, in order.
    const std::vector<std::string>& unlockRequests() const { return unlockRequests_; }
    // The achievements unlocked: requested while signed in.
    const std::set<std::string>& unlocked() const { return unlocked_; }

private:
    Options options_;
    bool signedIn_ = false;
    int activations_ = 0;
    std::vector<GameServicesConfig> configs_;
    int authentications_ = 0;
    std::vector<Score> scores_;
    std::vector<std::string> leaderboardsShown_;
    std::vector<std::string> unlockRequests_;
    std::set<std::string> unlocked_;
};

// The process's game services; a LocalGameServices until one is installed.
GameServices& gameServices();
// Installs services for the rest of the process; null puts a fresh local stand-in back.
void setGameServices(std::unique_ptr<GameServices> services);

// The provider of this device, keeping its data in the data folder; the
// front end installs it when the game starts.
std::unique_ptr<GameServices> makeDeviceGameServices();

// The game screen showing leaderboards while its scene lives; null when none.
LeaderboardDisplay* leaderboardDisplay();
void setLeaderboardDisplay(LeaderboardDisplay* screen);

}  // namespace platform
