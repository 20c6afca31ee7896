#include "persistence/new_game_values.h"

#include <array>
#include <utility>

namespace persistence {

namespace {
// The first release's keys whose new game differs from their type's default.
// The vitals are what the fill step gives a new game; everything else not
// listed starts at false, 0 or no text.
const std::array<std::pair<std::string_view, SavedValue>, 8>& differing() {
    static const std::array<std::pair<std::string_view, SavedValue>, 8> values{{
        {"energie3.txt", std::int32_t{100}},
        {"Hunger3.txt", std::int32_t{100}},
        {"Leben3.txt", std::int32_t{100}},
        {"Geld3.txt", std::int64_t{1}},
        {"Level3.txt", std::int32_t{1}},
        {"benötigtxp3.txt", 100.0f},
        {"giftbox12.txt", true},
        {"riddle3.txt", true},
    }};
    return values;
}
}  // namespace

SavedValue newGameValueOf(const SavedKey& row) {
    // A key added since the first release already names its new game's value.
    if (row.whenMissing) return *row.whenMissing;
    for (const auto& [key, value] : differing())
        if (key == row.key) return value;
    return missingValueOf(row);
}

}  // namespace persistence
