#pragma once
// The identifiers the game-services platform issued for this game. They are
// settings (assets/settings.json), not code; each is read where it is used.
#include <string>

struct GPGSIds {
    // The leaderboard of the cash balance.
    static std::string leaderboard_most_money();
    static std::string achievement_cash_500();
    static std::string achievement_cash_1000000();
};
