#pragma once
// The three periods of a leaderboard on the server's UTC clock: all time, the
// ISO week (Monday 00:00 UTC to the next) and the day.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pfs {

enum class Period { all, week, day };
inline constexpr std::array<Period, 3> kPeriods{Period::all, Period::week, Period::day};

std::string_view periodName(Period period);  // "all", "week", "day"
std::optional<Period> parsePeriod(std::string_view name);

struct PeriodSpan {
    Period period = Period::all;
    std::string id;           // "all", "2026-W51", "2026-12-14"
    std::int64_t ends = 0;    // seconds since 1970 when the period is over; 0 for all time
};

PeriodSpan periodAt(Period period, std::int64_t unixSeconds);

}  // namespace pfs
