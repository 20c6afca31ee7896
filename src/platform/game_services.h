#pragma once
// The game-services platform: sign-in of the local player, a cash leaderboard
// and achievements. The game calls these from the main thread and expects the
// completion callbacks there too.
//
// The desktop has no online service, so the installed instance is a local
// stand-in: a local player signs in at once (a failed sign-in would leave the
// player on the sign-in scene, which offers no way on), scores and achievements
// are kept for the run and logged. Tests install their own stand-in with the
// answers they need and read back what the game asked for.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {

struct GameServicesConfig {
    // Turns on the client's own debug log.
    bool debugLog = false;
};

class GameServices {
public:
    virtual ~GameServices() = default;

    // Builds the default client configuration with the given options,
    // initialises the client with it and makes it the active service.
    virtual void activate(const GameServicesConfig& config) = 0;
    // Calls done once, with true when the local player is signed in.
    virtual void authenticate(std::function<void(bool signedIn)> done) = 0;
    // Calls done once, with true when the leaderboard accepted the score.
    virtual void reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool accepted)> done) = 0;
    // Shows the service's own leaderboard screen over the game.
    virtual void showLeaderboard(const std::string& leaderboardId) = 0;
    // Fire and forget: a failed unlock is not reported.
    virtual void unlockAchievement(const std::string& achievementId) = 0;
};

// Answers at once, before returning. Nothing is kept beyond the process.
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

    void activate(const GameServicesConfig& config) override;
    void authenticate(std::function<void(bool signedIn)> done) override;
    void reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool accepted)> done) override;
    void showLeaderboard(const std::string& leaderboardId) override;
    void unlockAchievement(const std::string& achievementId) override;

    bool signedIn() const { return signedIn_; }
    int activations() const { return activations_; }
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

}  // namespace platform
