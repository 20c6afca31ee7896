/*
 * Answers the game-services calls from memory, running each completion callback before the call
 * returns. The sign-in state that authenticate sets decides whether later scores are accepted and
 * achievements unlock, so it has to come first. The process-wide instance is created on first use.
 */
#include "platform/game_services.h"

#include <utility>

#include "platform/debug_log.h"

namespace platform {

void LocalGameServices::activate(const GameServicesConfig&) { ++activations_; }

void LocalGameServices::authenticate(std::function<void(bool signedIn)> done) {
    ++authentications_;
    signedIn_ = options_.signInSucceeds;
    // The state is set before the callback, which may therefore report scores at once.
    if (done) done(signedIn_);
}

void LocalGameServices::reportScore(std::int64_t score, const std::string& leaderboardId,
                                    std::function<void(bool accepted)> done) {
    // Like the online service, a player who is not signed in posts nothing.
    scores_.push_back({score, leaderboardId, signedIn_});
    if (done) done(signedIn_);
}

void LocalGameServices::showLeaderboard(const std::string& leaderboardId) {
    leaderboardsShown_.push_back(leaderboardId);
    log::info("local game services: no leaderboard screen on this platform (" + leaderboardId + ")");
}

void LocalGameServices::unlockAchievement(const std::string& achievementId) {
    unlockRequests_.push_back(achievementId);
    if (!signedIn_) return;
    // A repeated unlock is logged once, though unlockRequests_ lists both requests.
    if (unlocked_.insert(achievementId).second) log::info("local game services: achievement " + achievementId + " unlocked");
}

namespace {
std::unique_ptr<GameServices>& installed() {
    static std::unique_ptr<GameServices> instance = std::make_unique<LocalGameServices>();
    return instance;
}
}  // namespace

GameServices& gameServices() { return *installed(); }

void setGameServices(std::unique_ptr<GameServices> services) {
    // The previous instance is destroyed here, so a reference from gameServices() must not be kept
    // across this call.
    installed() = services ? std::move(services) : std::make_unique<LocalGameServices>();
}

}  // namespace platform
