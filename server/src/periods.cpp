/*
 * Turns a moment in Unix seconds into the leaderboard period that holds it: a text id and the
 * second at which it ends. periodAt floors the time to a UTC day and, for a week, steps back to
 * its Monday; dayId or weekId then writes the id. periodName and parsePeriod share one set of
 * names.
 */
#include "periods.h"

#include <chrono>
#include <cstdio>

namespace pfs {

std::string_view periodName(Period period) {
    switch (period) {
        case Period::all: return "all";
        case Period::week: return "week";
        case Period::day: return "day";
    }
    return "all";
}

std::optional<Period> parsePeriod(std::string_view name) {
    for (Period p : kPeriods)
        if (periodName(p) == name) return p;
    return std::nullopt;
}

namespace {
using namespace std::chrono;

std::string dayId(sys_days day) {
    const year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

// ISO 8601: the week belongs to the year of its Thursday.
std::string weekId(sys_days monday) {
    const sys_days thursday = monday + days{3};
    const year isoYear = year_month_day{thursday}.year();
    const sys_days firstThursday = [&] {
        sys_days jan1{isoYear / January / 1};
        // Weekday differences wrap to 0 to 6 days, so this cannot land before 1 January.
        return jan1 + (Thursday - weekday{jan1});
    }();
    // Monday 2026-12-14 has Thursday 12-17, 350 days after the first Thursday 01-01: 350 / 7 + 1 =
    // 51, so "2026-W51".
    const auto week = (thursday - firstThursday).count() / 7 + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-W%02d", static_cast<int>(isoYear), static_cast<int>(week));
    return text;
}
}  // namespace

PeriodSpan periodAt(Period period, std::int64_t unixSeconds) {
    const sys_seconds at{seconds{unixSeconds}};
    const sys_days day = floor<days>(at);
    switch (period) {
        case Period::all: return {Period::all, "all", 0};
        case Period::day: return {Period::day, dayId(day), sys_seconds{day + days{1}}.time_since_epoch().count()};
        case Period::week: {
            // Sunday minus Monday wraps to 6 days, so a Sunday still belongs to the week begun
            // before it.
            const sys_days monday = day - (weekday{day} - Monday);
            return {Period::week, weekId(monday), sys_seconds{monday + days{7}}.time_since_epoch().count()};
        }
    }
    return {};
}

}  // namespace pfs
