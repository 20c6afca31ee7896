/*
 * Shows one backup's date, level and cash, or hides the line, and turns seconds into local date
 * and clock text. A Line without a level stands for an unreadable backup, and that one optional
 * decides the texts, the damaged panel and whether the button can be pressed.
 */
#include "persistence/BackupRow.h"

#include <array>
#include <ctime>

#include "platform/localized_text.h"
#include "platform/ui_handles.h"

void BackupRow::describe(platform::Describer<BackupRow>& d) {
    d.field("date", &BackupRow::date);
    d.field("level", &BackupRow::level);
    d.field("cash", &BackupRow::cash);
    d.field("damaged", &BackupRow::damaged);
}

void BackupRow::fill(const Line& line) {
    // Written in the language in force, as the player reads numbers and dates.
    const platform::NumberFormat& format = platform::currentNumberFormat();
    platform::setText(date, persistence::localDateTimeText(line.takenAt));
    platform::setText(level, line.level ? format.integer(*line.level) : "");
    // Tests the level, not the cash: an unreadable backup has cash 0, which would otherwise read
    // as a real amount.
    platform::setText(cash, line.level ? format.money(line.cash) : "");
    if (damaged) damaged->setShown(!line.level);
    if (auto* button = dynamic_cast<platform::Button*>(&object())) button->setPressable(line.level.has_value());
    object().show();
}

void BackupRow::clear() { object().hide(); }

namespace persistence {

std::string localDateTimeText(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that localtime_r cannot convert gives an empty text.
    if (!::localtime_r(&time, &local)) return "";
    std::array<char, 16> clock{};
    std::strftime(clock.data(), clock.size(), "%H:%M", &local);
    return platform::currentNumberFormat().date(seconds) + " " + clock.data();
}

}  // namespace persistence
