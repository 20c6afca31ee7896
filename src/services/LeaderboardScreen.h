#pragma once
// The game's own leaderboard screen, shown over the game when the player asks
// for the leaderboard. While its scene lives it is where the game services
// show leaderboards. Its lines are the LeaderboardRow components below it:
// the top of the board, and when the player's own line is further down, the
// top lines but the last three, a gap, and the player's line between its
// neighbours. Three buttons choose all time, this week or today; a notice says
// when the page is an older one because the server cannot be reached.
#include <cstdint>
#include <vector>

#include "platform/component_type.h"
#include "platform/game_services/game_services.h"

class LeaderboardRow;

class LeaderboardScreen final : public platform::Component, public platform::LeaderboardDisplay {
public:
    // The period shown (0 all time, 1 the week, 2 the day), for the buttons' marks.
    static inline std::int32_t shownPeriod = 0;

    // Shown when the leaderboard has no entry yet.
    platform::Panel* emptyNotice = nullptr;
    // Shown instead of the entries while no player is signed in.
    platform::Panel* signedOutNotice = nullptr;
    // Shown between the top lines and the lines around the player's own.
    platform::Panel* gap = nullptr;
    // Says that the page is the one kept from an earlier time, and when.
    platform::Label* staleNotice = nullptr;
    // Shown instead of the entries when the server cannot be reached and no page was kept.
    platform::Panel* unreachableNotice = nullptr;
    // How many players the board holds in the period.
    platform::Label* players = nullptr;

    ~LeaderboardScreen() override;
    static void describe(platform::Describer<LeaderboardScreen>& d);
    void awake() override;

    void showLeaderboard(const platform::LeaderboardView& view) override;
    // Shows the board of the period (0 all time, 1 the week, 2 the day).
    void choosePeriod(std::int32_t period);

private:
    std::vector<LeaderboardRow*> rows_;
};

namespace services {
// The lines of a view for a screen of `lines` lines: the top, or, when the
// player's own line is further down, the top but the last three and the own
// line between its neighbours; around says where the second part begins (0: none).
struct LeaderboardLines {
    std::vector<platform::LeaderboardEntry> lines;
    std::size_t around = 0;
};
LeaderboardLines leaderboardLines(const platform::LeaderboardView& view, std::size_t lines);
}  // namespace services
