/*
 * Checks the interest on the bank balance, first as a plain lookup of rate by tier and balance,
 * then in a loaded scene where the tests set Stats and step time. In the scene the rate is chosen
 * in one frame and shown in the next, and it stays in force when a tier has no rates. Several
 * tests use that by setting up a known rate first and changing the tier afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "bank/Zinsscript.h"
#include "core/Stats.h"
#include "support/scene_fixture.h"

namespace {

constexpr int kFramesPerPayment = 150 * 60 + 1;  // the wait plus the frame that re-arms

TEST(InterestRates, EveryBandEdgeOfEveryTier) {
    struct Row {
        std::int64_t balance;
        double tier0, tier1, tier2;
    };
    // Balances come in pairs around each band edge: 10,000 still belongs to the lower band and
    // 10,001 to the next. A negative balance gets the rates of the lowest band.
    const Row rows[] = {
        {-5, 0.05, 0.07, 0.2},
        {0, 0.05, 0.07, 0.2},
        {10'000, 0.05, 0.07, 0.2},
        {10'001, 0.06, 0.08, 0.15},
        {100'000, 0.06, 0.08, 0.15},
        {100'001, 0.04, 0.045, 0.08},
        {1'000'000, 0.04, 0.045, 0.08},
        {1'000'001, 0.0, 0.01, 0.03},
        {10'000'000, 0.0, 0.01, 0.03},
        {10'000'001, 0.0, 0.0, 0.0},
        {std::numeric_limits<std::int64_t>::max(), 0.0, 0.0, 0.0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Zinsscript::rateFor(0, row.balance), row.tier0) << row.balance;
        EXPECT_EQ(Zinsscript::rateFor(1, row.balance), row.tier1) << row.balance;
        EXPECT_EQ(Zinsscript::rateFor(2, row.balance), row.tier2) << row.balance;
        // Tier 3 has no rates of its own, so the result tests false whatever the balance.
        EXPECT_FALSE(Zinsscript::rateFor(3, row.balance)) << row.balance;
    }
}

class Interest : public testing_support::SceneFixture {
protected:
    void SetUp() override { loadGameScene(); }
    std::string rateLabel() { return label("Canvas/Bankscreen/Zinstext").text(); }
};

TEST_F(Interest, LabelShowsThePreviousFramesRateInPercent) {
    Stats::BankLevel = 1;
    Stats::BankGeld = 5'000;
    frames(1);
    EXPECT_EQ(rateLabel(), "0%");  // the scene's start rate, chosen before this frame
    frames(1);
    EXPECT_EQ(rateLabel(), "7%");  // 0.07 * 100 lies a hair above 7
    Stats::BankGeld = 500'000;
    // The first frame picks 0.045 for the new balance, the second writes it to the label.
    frames(2);
    EXPECT_EQ(rateLabel(), "4.5%");
}

TEST_F(Interest, TierBeyondTheTableKeepsTheLastRate) {
    Stats::BankLevel = 1;
    Stats::BankGeld = 5'000;
    frames(2);
    Stats::BankLevel = 3;
    // At tier 1 this balance would earn 4.5 %, so a label still at 7% shows that the old rate was
    // kept and not looked up again.
    Stats::BankGeld = 500'000;
    frames(2);
    EXPECT_EQ(the<Zinsscript>().Zins, 0.07);
    EXPECT_EQ(rateLabel(), "7%");
}

struct PaymentRow {
    std::int64_t tier, balance, added;
    const char* logLine;  // the interest before rounding
};

// GoogleTest finds this overload by argument lookup and uses it to name the row in failure
// messages.
void PrintTo(const PaymentRow& row, std::ostream* out) { *out << "tier " << row.tier << ", balance " << row.balance; }

class InterestPayment : public Interest, public ::testing::WithParamInterface<PaymentRow> {};

TEST_P(InterestPayment, AddsTheInterestRoundedHalvesAwayFromZero) {
    const PaymentRow& row = GetParam();
    Stats::BankLevel = row.tier;
    Stats::BankGeld = row.balance;
    frames(1);
    wait(149);
    EXPECT_EQ(Stats::BankGeld, row.balance) << "paid early";
    wait(1);
    EXPECT_EQ(Stats::BankGeld, row.balance + row.added);
    EXPECT_EQ(loggedCount(platform::LogLevel::info, row.logLine), 1);
}

// Balances 9 and 10 at 5 % lie on either side of the rounding step: 0.45 adds nothing, 0.5 adds 1.
INSTANTIATE_TEST_SUITE_P(Rows, InterestPayment,
                         ::testing::Values(PaymentRow{0, 9, 0, "0.45"}, PaymentRow{0, 10, 1, "0.5"}, PaymentRow{0, 0, 0, "0"},
                                           PaymentRow{0, 10'000, 500, "500"}, PaymentRow{0, 1'000'000, 40'000, "40000"},
                                           PaymentRow{1, 10'000'000, 100'000, "100000"}, PaymentRow{2, 10'000, 2'000, "2000"}),
                         [](const ::testing::TestParamInfo<PaymentRow>& row) {
                             // Test names must be unique and alphanumeric, so no two rows may
                             // share both tier and balance.
                             return "Tier" + std::to_string(row.param.tier) + "Balance" + std::to_string(row.param.balance);
                         });

TEST_F(Interest, TenPaymentsWhileTheBankScreenIsHidden) {
    Stats::BankGeld = 10'000;
    std::vector<std::int64_t> payments;
    for (int frame = 0; frame < 10 * kFramesPerPayment; ++frame) {
        const std::int64_t before = Stats::BankGeld;
        frames(1);
        if (Stats::BankGeld != before) payments.push_back(Stats::BankGeld - before);
    }
    EXPECT_FALSE(object("Canvas/Bankscreen").shown());
    // Must stop the test on failure, since the lines below index into the list.
    ASSERT_EQ(payments.size(), 10u);
    EXPECT_EQ(payments[0], 500);  // 5 % of 10,000
    EXPECT_EQ(payments[1], 630);  // 6 % of 10,500
}

TEST_F(Interest, BalanceStopsAtTheLimitInsteadOfOverflowing) {
    // A tier beyond the table keeps the last rate, so the balance can grow without end.
    Stats::BankLevel = 2;
    // Fixes the rate at 0.2 before the tier changes. At tier 2 the huge balance would earn
    // nothing; with the kept rate the interest far exceeds the 10 that still fit.
    Stats::BankGeld = 5'000;
    frames(1);
    Stats::BankLevel = 3;
    Stats::BankGeld = std::numeric_limits<std::int64_t>::max() - 10;
    wait(150);
    EXPECT_EQ(Stats::BankGeld, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
