/*
 * Turns an achievement's state into two marks and a date label. awake() looks up the identifier
 * and shows the row as locked; later calls to showState() replace that.
 */
#include "services/AchievementRow.h"

#include "platform/debug_log.h"
#include "platform/settings.h"
#include "platform/localized_text.h"

void AchievementRow::describe(platform::Describer<AchievementRow>& d) {
    d.field("setting", &AchievementRow::setting);
    d.field("lockedMark", &AchievementRow::lockedMark);
    d.field("unlockedMark", &AchievementRow::unlockedMark);
    d.field("date", &AchievementRow::date);
}

void AchievementRow::awake() {
    id_ = setting ? platform::settings().textOr(*setting, "") : "";
    // Only warns: the row stays on screen with an empty id.
    if (id_.empty()) platform::log::warning(object().path() + ": setting " + setting.value_or("(none)") + " is not set");
    showState({id_, false, 0});
}

void AchievementRow::showState(const platform::AchievementState& state) {
    if (lockedMark) lockedMark->setShown(!state.unlocked);
    if (unlockedMark) unlockedMark->setShown(state.unlocked);
    // Clears the text when locked, so a date from an earlier state does not linger.
    if (date) date->setText(state.unlocked ? platform::currentNumberFormat().date(state.unlockedAt) : "");
}
