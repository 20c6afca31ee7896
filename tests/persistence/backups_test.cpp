// Rolling backups: one every ten minutes at most, thinned to the last 12 plus
// the newest of each of the last 7 days, over days of simulated play.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "persistence/backups.h"
#include "persistence/save_worker.h"
#include "persistence/temp_save_folder.h"

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kMinute = 60;
// 2026-03-01T00:00:00Z
constexpr std::int64_t kMarch1 = 1'772'323'200;

std::int64_t dayOf(std::int64_t seconds) { return seconds / kDay; }

class Backups : public ::testing::Test {
protected:
    std::string take(std::int64_t at) {
        auto written = persistence::writeBackup(persistence::takeSnapshot(), at);
        EXPECT_TRUE(written.name) << written.problem;
        return written.name.value_or("");
    }
    std::vector<std::int64_t> times() {
        std::vector<std::int64_t> found;
        for (const auto& backup : persistence::listBackups()) found.push_back(backup.takenAt);
        return found;
    }

    TempSaveFolder folder;
};

// What the rule promises at time now of everything ever taken (newest first after the sort).
void expectTheRule(std::vector<std::int64_t> taken, const std::vector<std::int64_t>& kept, std::int64_t now) {
    std::sort(taken.rbegin(), taken.rend());
    std::set<std::int64_t> expected(taken.begin(), taken.begin() + std::min<std::size_t>(12, taken.size()));
    std::map<std::int64_t, std::int64_t> newestOfDay;
    for (const auto t : taken)
        if (dayOf(t) > dayOf(now) - 7 && !newestOfDay.contains(dayOf(t))) newestOfDay[dayOf(t)] = t;
    for (const auto& [day, t] : newestOfDay) expected.insert(t);
    EXPECT_EQ(std::set<std::int64_t>(kept.begin(), kept.end()), expected);
    EXPECT_LE(kept.size(), 12u + 7u);
}

TEST_F(Backups, ThinnedToTheRuleOverThreeWeeksOfPlay) {
    // Every day one session of a few hours (more on some days, none on others),
    // with a backup every ten minutes of it.
    std::vector<std::int64_t> taken;
    for (int day = 0; day < 21; ++day) {
        if (day % 5 == 3) continue;  // a day without play
        const int backupsThatDay = 3 + (day * 7) % 11;
        for (int i = 0; i < backupsThatDay; ++i) {
            const std::int64_t at = kMarch1 + day * kDay + 18 * 60 * kMinute + i * 10 * kMinute;
            take(at);
            taken.push_back(at);
            expectTheRule(taken, times(), at);
        }
    }
    // Three weeks in: the last 12 of the last day, and one from each other day played this week.
    const auto kept = times();
    EXPECT_EQ(kept.front(), taken.back());
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [&](std::int64_t t) { return dayOf(t) < dayOf(taken.back()) - 6; }), 0);
}

TEST_F(Backups, TheRuleKeepsTheLast12AndTheNewestOfEachOfTheLastSevenDays) {
    const std::int64_t now = kMarch1 + 30 * kDay + 12 * 60 * kMinute;
    struct Case {
        const char* what;
        std::vector<std::int64_t> taken;
        std::vector<std::size_t> kept;
    };
    std::vector<std::int64_t> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(now - i * 10 * kMinute);
    std::vector<std::size_t> first12(12);
    for (std::size_t i = 0; i < 12; ++i) first12[i] = i;
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"a few", {now - kDay, now - 2 * kMinute}, {0, 1}},
        {"twenty today", twenty, first12},
        // The 12 newest, and two older days: the newest of each (index 13 of day -3), not index 14 of the same day.
        {"older days", [&] {
             auto t = twenty;
             t.resize(12);
             t.push_back(now - 3 * kDay + kMinute);
             t.push_back(now - 3 * kDay + 2 * kMinute);
             t.push_back(now - 3 * kDay + kMinute / 2);
             t.push_back(now - 9 * kDay);
             return t;
         }(),
         [&] {
             auto k = first12;
             k.push_back(13);
             return k;
         }()},
        // Taken in a future the clock came back from: counted among the newest.
        {"future", {now + kDay, now - 8 * kDay}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(persistence::backupsToKeep(c.taken, now), c.kept);
    }
}

TEST_F(Backups, OneIsDueWhenNoneWasTakenInTheLastTenMinutes) {
    const std::int64_t now = kMarch1 + 10 * kDay;
    EXPECT_TRUE(persistence::backupDue(now));
    take(now - 11 * kMinute);
    EXPECT_TRUE(persistence::backupDue(now));
    take(now - 9 * kMinute);
    EXPECT_FALSE(persistence::backupDue(now));
    // One from a future the clock came back from does not hold the backups off for good.
    EXPECT_TRUE(persistence::backupDue(now - 30 * kMinute + 1));
}

TEST_F(Backups, TwoInOneSecondBothStayAndOtherFilesAreLeftAlone) {
    const auto first = take(kMarch1);
    const auto second = take(kMarch1);
    EXPECT_EQ(first, "backup-20260301T000000Z.json");
    EXPECT_EQ(second, "backup-20260301T000000Z-2.json");
    std::ofstream(persistence::backupsFolder() / "notes.txt") << "mine";
    std::ofstream(persistence::backupsFolder() / "backup-2026.json") << "not ours";
    for (int i = 1; i <= 30; ++i) take(kMarch1 + i * 10 * kMinute);
    EXPECT_TRUE(std::filesystem::exists(persistence::backupsFolder() / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(persistence::backupsFolder() / "backup-2026.json"));
    EXPECT_EQ(persistence::listBackups().size(), 12u);
}

TEST_F(Backups, ABackupReadsBackAsTheGameItHolds) {
    const auto name = take(kMarch1);
    const auto read = persistence::readBackup(name);
    ASSERT_TRUE(read.bundle) << read.problem;
    EXPECT_EQ(read.bundle->values, persistence::takeSnapshot());
    EXPECT_EQ(read.bundle->savedAt, kMarch1);
    for (const char* outside : {"../erst.txt", "/etc/passwd", "..", "", ".hidden"}) {
        const auto refused = persistence::readBackup(outside);
        EXPECT_FALSE(refused.bundle) << outside;
        EXPECT_NE(refused.problem.find("is not the name of a backup"), std::string::npos) << refused.problem;
    }
}

}  // namespace
