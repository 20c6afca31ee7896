#include "persistence/BackupRow.h"

#include <array>
#include <ctime>

#include "core/number_text.h"
#include "platform/ui_handles.h"

void BackupRow::describe(platform::Describer<BackupRow>& d) {
    d.field("date", &BackupRow::date);
    d.field("level", &BackupRow::level);
    d.field("cash", &BackupRow::cash);
    d.field("damaged", &BackupRow::damaged);
}

void BackupRow::fill(const Line& line) {
    platform::setText(date, persistence::localDateTimeText(line.takenAt));
    platform::setText(level, line.level ? core::integerText(*line.level) : "");
    platform::setText(cash, line.level ? core::euroText(line.cash) : "");
    if (damaged) damaged->setShown(!line.level);
    if (auto* button = dynamic_cast<platform::Button*>(&object())) button->setPressable(line.level.has_value());
    object().show();
}

void BackupRow::clear() { object().hide(); }

namespace persistence {

std::string localDateTimeText(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&time, &local)) return "";
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", &local);
    return text.data();
}

}  // namespace persistence
