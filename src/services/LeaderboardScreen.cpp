/*
 * Chooses which leaderboard entries fit on the screen and fills the rows with them. awake collects
 * the rows and registers the screen as the display; choosePeriod only asks the game services for a
 * board, and showLeaderboard draws the view it is given.
 */
#include "services/LeaderboardScreen.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "platform/localized_text.h"
#include "services/GPGSIds.h"
#include "services/LeaderboardRow.h"
#include "services/component_walk.h"

namespace services {

// Merges both parts of the view, sorts them by rank and cuts them to the screen. With 10 lines and
// the own entry at index 24 of 50 known, top is 7: indexes 0 to 6 are taken, then 23, 24 and 25,
// and around is 7.
LeaderboardLines leaderboardLines(const platform::LeaderboardView& view, std::size_t lines) {
    // Everything known, best first, each line once.
    std::vector<platform::LeaderboardEntry> known = view.entries;
    for (const auto& e : view.around)
        if (std::find(known.begin(), known.end(), e) == known.end()) known.push_back(e);
    // Stable, so entries of equal rank keep their merged order, those from view.entries first.
    std::stable_sort(known.begin(), known.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });
    LeaderboardLines result;
    const auto own = std::find_if(known.begin(), known.end(), [](const auto& e) { return e.own; });
    const auto ownIndex = static_cast<std::size_t>(own - known.begin());
    constexpr std::size_t kAroundLines = 3;
    // The plain top is enough when the own entry is unknown or already within it, or when three
    // lines or fewer leave no room for a split. Past this point ownIndex is at least lines and
    // lines at least 4, so the unsigned subtractions below cannot wrap.
    if (own == known.end() || ownIndex < lines || lines <= kAroundLines) {
        result.lines.assign(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(std::min(lines, known.size())));
        return result;
    }
    const std::size_t top = lines - kAroundLines;
    result.lines.assign(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(top));
    // The own line in the middle; at the end of what is known, the two above it.
    std::size_t from = ownIndex - 1;
    // With the own entry last, at index 24 of 25, from becomes 22 and the part still fills three
    // lines: 22, 23 and 24.
    if (ownIndex + 1 >= known.size()) from = ownIndex - 2;
    from = std::max(from, top);
    for (std::size_t i = from; i < known.size() && result.lines.size() < lines; ++i) result.lines.push_back(known[i]);
    result.around = top;
    return result;
}

}  // namespace services

namespace {
std::string clockTime(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&time, &local);
    // "HH:MM" takes five characters and a terminator, so it fits; strftime leaves the contents
    // undefined when it does not.
    std::array<char, 8> text{};
    std::strftime(text.data(), text.size(), "%H:%M", &local);
    return text.data();
}
}  // namespace

void LeaderboardScreen::describe(platform::Describer<LeaderboardScreen>& d) {
    d.value("shownPeriod", &shownPeriod);
    d.field("emptyNotice", &LeaderboardScreen::emptyNotice);
    d.field("signedOutNotice", &LeaderboardScreen::signedOutNotice);
    d.field("gap", &LeaderboardScreen::gap);
    d.field("staleNotice", &LeaderboardScreen::staleNotice);
    d.field("unreachableNotice", &LeaderboardScreen::unreachableNotice);
    d.field("players", &LeaderboardScreen::players);
    d.operation("choosePeriod", &LeaderboardScreen::choosePeriod);
}

LeaderboardScreen::~LeaderboardScreen() {
    // A newer screen may have registered itself before this one is destroyed; its registration
    // must stay.
    if (platform::leaderboardDisplay() == this) platform::setLeaderboardDisplay(nullptr);
}

void LeaderboardScreen::awake() {
    rows_ = services::componentsBelow<LeaderboardRow>(object());
    platform::setLeaderboardDisplay(this);
}

void LeaderboardScreen::choosePeriod(std::int32_t period) {
    // Every number other than 1 and 2 means all time.
    const auto chosen = period == 1 ? platform::LeaderboardPeriod::week
                        : period == 2 ? platform::LeaderboardPeriod::day
                                      : platform::LeaderboardPeriod::all;
    const std::string board = GPGSIds::leaderboard_most_money();
    if (board.empty()) return;
    platform::gameServices().showLeaderboard(board, chosen);
}

void LeaderboardScreen::showLeaderboard(const platform::LeaderboardView& view) {
    // Taken from the view and not from choosePeriod, so the marks also fit a board that was opened
    // some other way.
    shownPeriod = view.period == platform::LeaderboardPeriod::week ? 1 : view.period == platform::LeaderboardPeriod::day ? 2 : 0;
    const bool listed = view.signedIn && !view.unreachable;
    // A signed-out or unreachable view yields no lines, so the code below clears every row and
    // hides the gap without a separate case.
    const auto lines = listed ? services::leaderboardLines(view, rows_.size()) : services::LeaderboardLines{};
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i < lines.lines.size()) rows_[i]->fill(lines.lines[i]);
        else rows_[i]->clear();
    }
    if (gap) gap->setShown(lines.around > 0);
    // Only a listed page can count as empty, so at most one of the empty, signed-out and
    // unreachable notices shows at a time.
    if (emptyNotice) emptyNotice->setShown(listed && lines.lines.empty());
    if (signedOutNotice) signedOutNotice->setShown(!view.signedIn);
    if (unreachableNotice) unreachableNotice->setShown(view.signedIn && view.unreachable);
    if (staleNotice) {
        staleNotice->setShown(listed && view.stale);
        if (view.stale) staleNotice->setText(platform::localizedText("leaderboard.stale", {view.fetchedAt, clockTime(view.fetchedAt)}));
    }
    if (players) {
        players->setShown(listed && view.players > 0);
        players->setText(platform::localizedText(view.players == 1 ? "leaderboard.players_one" : "leaderboard.players",
                                                 {static_cast<std::int64_t>(view.players)}));
    }
    object().show();
}
