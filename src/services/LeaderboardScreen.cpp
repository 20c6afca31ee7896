#include "services/LeaderboardScreen.h"

#include <algorithm>

#include "services/LeaderboardRow.h"
#include "services/component_walk.h"

void LeaderboardScreen::describe(platform::Describer<LeaderboardScreen>& d) {
    d.field("emptyNotice", &LeaderboardScreen::emptyNotice);
    d.field("signedOutNotice", &LeaderboardScreen::signedOutNotice);
}

LeaderboardScreen::~LeaderboardScreen() {
    if (platform::leaderboardDisplay() == this) platform::setLeaderboardDisplay(nullptr);
}

void LeaderboardScreen::awake() {
    rows_ = services::componentsBelow<LeaderboardRow>(object());
    platform::setLeaderboardDisplay(this);
}

void LeaderboardScreen::showLeaderboard(const platform::LeaderboardView& view) {
    std::vector<const platform::LeaderboardEntry*> lines;
    for (const auto& entry : view.entries) {
        if (lines.size() == rows_.size()) break;
        lines.push_back(&entry);
    }
    const bool ownShown = std::any_of(lines.begin(), lines.end(), [](const auto* e) { return e->own; });
    if (!ownShown && !lines.empty() && lines.size() == rows_.size()) {
        auto own = std::find_if(view.entries.begin(), view.entries.end(), [](const auto& e) { return e.own; });
        if (own != view.entries.end()) lines.back() = &*own;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i < lines.size()) rows_[i]->fill(*lines[i]);
        else rows_[i]->clear();
    }
    if (emptyNotice) emptyNotice->setShown(view.signedIn && view.entries.empty());
    if (signedOutNotice) signedOutNotice->setShown(!view.signedIn);
    object().show();
}
