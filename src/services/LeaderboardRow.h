#pragma once
// One line of the leaderboard screen: rank, player, best score and its date,
// and a marker on the signed-in player's own line.
#include "platform/component_type.h"
#include "platform/game_services/game_services.h"

class LeaderboardRow final : public platform::Component {
public:
    platform::Label* rank = nullptr;
    platform::Label* player = nullptr;
    platform::Label* score = nullptr;
    platform::Label* date = nullptr;
    platform::Panel* ownMarker = nullptr;

    static void describe(platform::Describer<LeaderboardRow>& d);

    // Shows the entry on this line.
    void fill(const platform::LeaderboardEntry& entry);
    // Hides the line: fewer entries than lines.
    void clear();
};
