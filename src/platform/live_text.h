#pragma once
// A label showing a text of the tables with numbers that change in play
// ("heads found: 1 of 2", "45 / 100 XP"). Asked every frame, it writes the
// label only when a number or the language in force has changed, so a frame
// without change looks nothing up.
#include <array>
#include <cstdint>
#include <string>

#include "platform/ui_objects.h"

namespace platform {

class LiveText {
public:
    explicit LiveText(std::string key) : key_(std::move(key)) {}

    // Shows the key's text with these numbers ({0}, {1}, {2}) on label (null: nothing).
    void show(Label* label, std::int64_t first, std::int64_t second = 0, std::int64_t third = 0);

private:
    std::string key_;
    std::array<std::int64_t, 3> shown_{};
    int language_ = -2;
    const Label* label_ = nullptr;
};

}  // namespace platform
