#include "services/LeaderboardRow.h"

#include "core/number_text.h"
#include "services/date_text.h"

void LeaderboardRow::describe(platform::Describer<LeaderboardRow>& d) {
    d.field("rank", &LeaderboardRow::rank);
    d.field("player", &LeaderboardRow::player);
    d.field("score", &LeaderboardRow::score);
    d.field("date", &LeaderboardRow::date);
    d.field("ownMarker", &LeaderboardRow::ownMarker);
}

void LeaderboardRow::fill(const platform::LeaderboardEntry& entry) {
    if (rank) rank->setText(core::integerText(entry.rank) + ".");
    if (player) player->setText(entry.player);
    if (score) score->setText(core::euroText(entry.bestScore));
    if (date) date->setText(services::dateText(entry.postedAt));
    if (ownMarker) ownMarker->setShown(entry.own);
    object().show();
}

void LeaderboardRow::clear() { object().hide(); }
