/*
 * Holds the process's one game-services provider, the screen that shows its leaderboards, the
 * period arithmetic and a provider that works in memory. Callers reach the provider through
 * gameServices(), which creates the in-memory one on first use. That one records what the game
 * asks for, and its signed-in flag, set by authenticate, decides whether later scores and unlocks
 * count. Its leaderboard is worked out from the recorded scores and handed to the registered
 * screen; without a screen the request is just recorded.
 */
#include "platform/game_services/game_services.h"

#include <algorithm>
#include <utility>

#include "platform/debug_log.h"

namespace platform {

std::string_view periodName(LeaderboardPeriod period) {
    switch (period) {
        case LeaderboardPeriod::week: return "week";
        case LeaderboardPeriod::day: return "day";
        case LeaderboardPeriod::all: break;
    }
    return "all";
}

// Rounds the time down to a whole day, then for a week steps back to its Monday. Time 0 is day 0,
// a Thursday: sinceMonday is (0 + 3) % 7 = 3, so the week starts at day -3, which is -259200
// seconds.
std::int64_t periodStart(LeaderboardPeriod period, std::int64_t seconds) {
    constexpr std::int64_t kDay = 86400;
    // Whole days since 1970, rounded down also before it.
    const std::int64_t day = seconds >= 0 ? seconds / kDay : -((-seconds + kDay - 1) / kDay);
    switch (period) {
        case LeaderboardPeriod::day: return day * kDay;
        case LeaderboardPeriod::week: {
            // 1970-01-01 was a Thursday: days since a Monday.
            const std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
            return (day - sinceMonday) * kDay;
        }
        case LeaderboardPeriod::all: break;
    }
    return 0;
}

LeaderboardView viewOfBoard(bool signedIn, LeaderboardPeriod period, const std::vector<LeaderboardEntry>& board) {
    LeaderboardView view;
    view.signedIn = signedIn;
    view.period = period;
    view.players = static_cast<int>(board.size());
    const auto top = std::min(board.size(), static_cast<std::size_t>(kLeaderboardTopLines));
    view.entries.assign(board.begin(), board.begin() + static_cast<std::ptrdiff_t>(top));
    const auto own = std::find_if(board.begin(), board.end(), [](const LeaderboardEntry& e) { return e.own; });
    if (own != board.end() && own - board.begin() >= static_cast<std::ptrdiff_t>(top)) {
        // Starting no earlier than the end of the top keeps a line out of both lists: with own at
        // index 10 the two lines above it are already in entries, so around starts at 10.
        const auto from = std::max(board.begin() + static_cast<std::ptrdiff_t>(top), own - kLeaderboardAroundLines);
        const auto to = std::min(board.end(), own + kLeaderboardAroundLines + 1);
        view.around.assign(from, to);
    }
    return view;
}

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

void LocalGameServices::showLeaderboard(const std::string& leaderboardId, LeaderboardPeriod period) {
    leaderboardsShown_.push_back(leaderboardId);
    periodsShown_.push_back(period);
    LeaderboardDisplay* screen = leaderboardDisplay();
    if (!screen) return;
    LeaderboardView view;
    view.signedIn = signedIn_;
    view.period = period;
    if (signedIn_) {
        std::int64_t best = 0;
        bool any = false;
        // Keeps the highest accepted score of this board; any lets a first score of 0 or below
        // count as well.
        for (const auto& s : scores_)
            if (s.accepted && s.leaderboardId == leaderboardId && (!any || s.score > best)) {
                best = s.score;
                any = true;
            }
        if (any) view.entries.push_back({1, playerName_, best, 0, true});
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
    // Assigning destroys the provider installed before, so references from earlier gameServices()
    // calls no longer hold.
    installed() = services ? std::move(services) : std::make_unique<LocalGameServices>();
}

LeaderboardDisplay* leaderboardDisplay() { return screenValue(); }
// The pointer is not owned: a screen has to clear it before it is destroyed, or showLeaderboard
// would call a dead object.
void setLeaderboardDisplay(LeaderboardDisplay* screen) { screenValue() = screen; }

}  // namespace platform
