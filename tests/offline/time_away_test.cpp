// The time away that pays, and the cap from the setting.
#include <gtest/gtest.h>

#include "bank/offline_earnings.h"
#include "platform/settings.h"

namespace {

TEST(TimeAway, IsTheTimeSinceTheSaveUpToTheCapAndNothingWithoutASaveOrWithTheClockBack) {
    struct Case {
        std::int64_t saved, now, cap;
        std::optional<offline::TimeAway> expected;
    };
    // The cap is inclusive: 4600 - 1000 = 3600 s is paid whole and not marked as capped, while one
    // second more is cut to 3600 and marked. No time passed still gives a value of 0 s, unlike the
    // clock moved back, which gives none.
    const Case cases[] = {
        {1000, 1000, 3600, offline::TimeAway{0, false}},
        {1000, 4600, 3600, offline::TimeAway{3600, false}},
        {1000, 4601, 3600, offline::TimeAway{3600, true}},
        {1000, 999, 3600, std::nullopt},   // the clock moved back
        {0, 5000, 3600, std::nullopt},     // no saved time
        {1000, 2000, 0, std::nullopt},     // turned off
    };
    for (const Case& c : cases) {
        const auto away = offline::timeAway(c.saved, c.now, c.cap);
        // Stops the test on a mismatch, so a result in `away` means `c.expected` holds one too and
        // can be dereferenced below.
        ASSERT_EQ(away.has_value(), c.expected.has_value()) << c.saved << " " << c.now;
        if (away) {
            EXPECT_EQ(away->seconds, c.expected->seconds);
            EXPECT_EQ(away->capped, c.expected->capped);
        }
    }
}

TEST(TimeAway, TheCapComesFromTheSettingInHoursAndAnUnreadableOneGivesEight) {
    // Fractions count, 1.5 * 3600 = 5400, and "0" is a valid cap, not a fallback to eight hours.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"8", 8 * 3600}, {"0", 0}, {"1.5", 5400}, {"abc", 8 * 3600}, {"-1", 8 * 3600}, {"2h", 8 * 3600}, {"1e9", 8 * 3600},
    };
    for (const auto& [text, seconds] : cases) {
        // The settings are shared by the whole process, so capSeconds() has to read the new text
        // on each pass.
        platform::settings().set("offline_hours", text);
        EXPECT_EQ(offline::capSeconds(), seconds) << text;
    }
}

}  // namespace
