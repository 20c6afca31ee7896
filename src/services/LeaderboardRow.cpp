/*
 * Writes one leaderboard entry into a line's labels and shows the line, or hides it. Every label
 * is optional, and fill rewrites each one present, so a line can take a new entry without a clear
 * in between.
 */
#include "services/LeaderboardRow.h"

#include "platform/localized_text.h"

void LeaderboardRow::describe(platform::Describer<LeaderboardRow>& d) {
    d.field("rank", &LeaderboardRow::rank);
    d.field("player", &LeaderboardRow::player);
    d.field("score", &LeaderboardRow::score);
    d.field("date", &LeaderboardRow::date);
    d.field("ownMarker", &LeaderboardRow::ownMarker);
}

void LeaderboardRow::fill(const platform::LeaderboardEntry& entry) {
    // Written in the language in force, as the player reads numbers and dates.
    const platform::NumberFormat& format = platform::currentNumberFormat();
    if (rank) rank->setText(format.integer(entry.rank) + ".");
    if (player) player->setText(entry.player);
    if (score) score->setText(format.money(entry.bestScore));
    if (date) date->setText(format.date(entry.postedAt));
    // Set both ways, because a reused line may have shown the player's own entry before.
    if (ownMarker) ownMarker->setShown(entry.own);
    object().show();
}

void LeaderboardRow::clear() { object().hide(); }
