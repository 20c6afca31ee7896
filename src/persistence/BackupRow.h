#pragma once
// One line of the saved-game screen's list of backups: when it was taken, the
// level and the cash of its game; a damaged backup says so and cannot be chosen.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/component_type.h"

class BackupRow final : public platform::Component {
public:
    platform::Label* date = nullptr;
    platform::Label* level = nullptr;
    platform::Label* cash = nullptr;
    platform::Panel* damaged = nullptr;

    static void describe(platform::Describer<BackupRow>& d);

    struct Line {
        std::int64_t takenAt = 0;
        std::optional<std::int32_t> level;  // none: the backup cannot be read
        std::int64_t cash = 0;
    };
    void fill(const Line& line);
    // Hides the line: fewer backups than lines.
    void clear();
};

namespace persistence {
// The local date in the language in force and the time: "01.03.2026 10:15".
std::string localDateTimeText(std::int64_t seconds);
}  // namespace persistence
