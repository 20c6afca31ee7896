// Every sum on a saved value that only grows is held at its type's limit: a save
// can hold the largest value, and a reward on top must not wrap into a debt.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "bank/Bankupgrade.h"
#include "bank/TowerBuild.h"
#include "core/Aktionxy.h"
#include "core/Stats.h"
#include "core/levelmanager.h"
#include "core/saturating.h"
#include "economy/Geldsystem.h"
#include "items/ClosedBetaEvent.h"
#include "items/codemanager.h"
#include "platform/settings.h"

namespace {

constexpr std::int64_t kMaxCash = std::numeric_limits<std::int64_t>::max();

// The first sum would be four past the maximum and the second four below the minimum, where plain
// signed addition is undefined behaviour. The 32-bit cases show that the limit follows the type
// argument.
TEST(SaturatingSums, HoldAtBothLimitsAndAddNormallyBetween) {
    EXPECT_EQ(core::saturatingAdd<std::int64_t>(kMaxCash - 1, 5), kMaxCash);
    EXPECT_EQ(core::saturatingAdd<std::int64_t>(std::numeric_limits<std::int64_t>::min() + 1, -5),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(core::saturatingAdd<std::int32_t>(40, 2), 42);
    EXPECT_EQ(core::saturatingAdd<std::int32_t>(std::numeric_limits<std::int32_t>::max(), 1),
              std::numeric_limits<std::int32_t>::max());
}

TEST(SaturatingSums, EveryRewardOnTheLargestCashKeepsTheLargestCash) {
    // Must come before the rewards run, because the greeting bag row reads its code from these
    // settings.
    platform::settings().loadFile(std::filesystem::path(PFAND_TEST_ASSETS_DIR) / "settings.json");
    ClosedBetaEvent event;
    codemanager codes;
    codes.awake();
    Aktionxy actions;
    Geldsystem jobs;
    const struct {
        const char* name;
        std::function<void()> grant;
    } rewards[] = {
        {"first event reward", [&] { event.NOADErsterreward(); }},
        {"second event reward", [&] { event.NOADZweiterreward(); }},
        {"greeting bag code", [&] {
             codes.Code = platform::settings().textOr("code_greetingbag", "");
             // This flag is static, so the row sets it itself and does not depend on what ran
             // earlier.
             codemanager::Greetingbagerstmal = true;
             codes.klick();
         }},
        {"test button +20", [&] { actions.Geldmehr(); }},
        {"bottle collecting", [&] { jobs.Flaschensammler(); }},
        {"parcel courier", [&] { jobs.Paketbote(); }},
    };
    for (const auto& reward : rewards) {
        // Set again for every row, as the reward before has left the cash at its limit. With only
        // 3 of room, a reward of 20 has to stop at the maximum, while one that paid nothing would
        // leave kMaxCash - 3 and fail the check.
        Stats::Geld = kMaxCash - 3;
        reward.grant();
        EXPECT_EQ(Stats::Geld, kMaxCash) << reward.name;
    }
}

TEST(SaturatingSums, CountersStopAtTheirLargestValue) {
    Stats::BankLevel = std::numeric_limits<std::int64_t>::max();
    Bankupgrade::BankupgradeAD();
    EXPECT_EQ(Stats::BankLevel, std::numeric_limits<std::int64_t>::max());

    // The counter is put back to its limit so that this part does not depend on the call above.
    // The balance is as large as it can be, so a lack of money is not what holds the level still.
    Stats::BankLevel = std::numeric_limits<std::int64_t>::max();
    Stats::BankGeld = kMaxCash;
    Bankupgrade upgrade;
    upgrade.BankupgradeNormal1();
    upgrade.BankupgradeDelux1();
    EXPECT_EQ(Stats::BankLevel, std::numeric_limits<std::int64_t>::max());

    ClosedBetaEvent event;
    event.SecretHobosanzahl = std::numeric_limits<std::int32_t>::max();
    event.HoboKopf();
    event.HoboKopf2();
    EXPECT_EQ(event.SecretHobosanzahl, std::numeric_limits<std::int32_t>::max());

    // A full bar at the largest level: the level stays, the requirement grows.
    levelmanager::Level = std::numeric_limits<std::int32_t>::max();
    // With a requirement of 1, one experience point is a fill of 100, well past what a level-up
    // needs. The update therefore reaches the step that would raise the level beyond its limit.
    levelmanager::benötigteXP = 1;
    levelmanager::XP = 1;
    // Built without a scene and without its slider or text, so update() has to cope with both
    // being unset.
    levelmanager level;
    level.update();
    EXPECT_EQ(levelmanager::Level, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
