/*
 * Looks each identifier up in the settings on every call; a missing one comes back empty, which
 * the leaderboard callers treat as not set.
 */
#include "services/GPGSIds.h"

#include "platform/settings.h"

std::string GPGSIds::leaderboard_most_money() { return platform::settings().textOr("leaderboard_most_money", ""); }
std::string GPGSIds::achievement_cash_500() { return platform::settings().textOr("achievement_cash_500", ""); }
std::string GPGSIds::achievement_cash_1000000() { return platform::settings().textOr("achievement_cash_1000000", ""); }
