/*
 * Formats a timestamp in the process's local time zone, or gives an empty string when it can't be
 * converted.
 */
#include "services/date_text.h"

#include <array>
#include <ctime>

namespace services {

std::string dateText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d", &local);
    return text.data();
}

}  // namespace services
