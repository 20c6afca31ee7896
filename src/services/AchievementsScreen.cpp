/*
 * Collects the rows below it once, then on each open() asks the game services for their states and
 * passes the answers back by position.
 */
#include "services/AchievementsScreen.h"

#include "platform/game_services/game_services.h"
#include "services/AchievementRow.h"
#include "services/component_walk.h"

void AchievementsScreen::describe(platform::Describer<AchievementsScreen>& d) {
    d.field("signedOutNotice", &AchievementsScreen::signedOutNotice);
    d.operation("open", &AchievementsScreen::open);
}

void AchievementsScreen::awake() { rows_ = services::componentsBelow<AchievementRow>(object()); }

void AchievementsScreen::open() {
    std::vector<std::string> ids;
    // Ids are read at opening, so it does not matter whether the rows awake before or after this
    // component.
    for (const AchievementRow* row : rows_) ids.push_back(row->achievementId());
    platform::gameServices().loadAchievements(ids, [this, alive = std::weak_ptr<bool>(alive_)](std::optional<std::vector<platform::AchievementState>> states) {
        // Must come before any member is touched, since this may be gone.
        if (alive.expired()) return;
        if (signedOutNotice) signedOutNotice->setShown(!states);
        // A missing or short answer resets the remaining rows to the default state.
        for (std::size_t i = 0; i < rows_.size(); ++i)
            rows_[i]->showState(states && i < states->size() ? (*states)[i] : platform::AchievementState{});
    });
    object().show();
}
