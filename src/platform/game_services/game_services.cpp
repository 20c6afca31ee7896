#include "platform/game_services/game_services.h"

#include <utility>

#include "platform/debug_log.h"

namespace platform {

GameServices& LocalGameServices::activate(const GameServicesConfig& config) {
    ++activations_;
    configs_.push_back(config);
    return *this;
}

void LocalGameServices::authenticate(std::function<void(bool signedIn)> done) {
    ++authentications_;
    signedIn_ = options_.signInSucceeds;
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
    LeaderboardDisplay* screen = leaderboardDisplay();
    if (!screen) return;
    LeaderboardView view{signedIn_, {}};
    if (signedIn_) {
        std::int64_t best = 0;
        bool any = false;
        for (const auto& s : scores_)
            if (s.accepted && s.leaderboardId == leaderboardId && (!any || s.score > best)) {
                best = s.score;
                any = true;
            }
        if (any) view.entries.push_back({1, "Local", best, 0, true});
    }
    screen->showLeaderboard(view);
}

void LocalGameServices::unlockAchievement(const std::string& achievementId) {
    unlockRequests_.push_back(achievementId);
    if (!signedIn_) return;
    if (unlocked_.insert(achievementId).second) log::info("local game services: achievement " + achievementId + " unlocked");
}

void LocalGameServices::loadAchievements(const std::vector<std::string>& achievementIds,
                                         std::function<void(std::optional<std::vector<AchievementState>>)> done) {
    if (!done) return;
    if (!signedIn_) return done(std::nullopt);
    std::vector<AchievementState> states;
    for (const auto& id : achievementIds) states.push_back({id, unlocked_.contains(id), 0});
    done(std::move(states));
}

namespace {
std::unique_ptr<GameServices>& installed() {
    static std::unique_ptr<GameServices> instance = std::make_unique<LocalGameServices>();
    return instance;
}
LeaderboardDisplay*& screenValue() {
    static LeaderboardDisplay* screen = nullptr;
    return screen;
}
}  // namespace

GameServices& gameServices() { return *installed(); }

void setGameServices(std::unique_ptr<GameServices> services) {
    installed() = services ? std::move(services) : std::make_unique<LocalGameServices>();
}

LeaderboardDisplay* leaderboardDisplay() { return screenValue(); }
void setLeaderboardDisplay(LeaderboardDisplay* screen) { screenValue() = screen; }

}  // namespace platform
