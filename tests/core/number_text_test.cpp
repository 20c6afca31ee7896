/*
 * Checks the texts made from amounts of money and from doubles, using fixed input and output
 * pairs.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MoneyText, CashAndBankLabelsFollowTheirBands) {
    struct Row {
        std::int64_t amount;
        const char* cash;
        const char* bank;
    };
    // Cash stays written out up to 999,999, while the bank label shortens from 1,000 on.
    // Shortening cuts and does not round: 1,999,999 gives 1M.
    const Row rows[] = {
        {0, "0€", "0€"},
        {-5, "-5€", "-5€"},
        {250, "250€", "250€"},
        {999, "999€", "999€"},
        {1'000, "1000€", "1K €"},
        {15'500, "15500€", "15K €"},
        {999'999, "999999€", "999K €"},
        {1'000'000, "1M €", "1M €"},
        {1'999'999, "1M €", "1M €"},
        {2'500'000, "2M €", "2M €"},
        {INT64_MAX, "9223372036854M €", "9223372036854M €"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(core::cashText(row.amount), row.cash) << row.amount;
        EXPECT_EQ(core::bankText(row.amount), row.bank) << row.amount;
    }
}

TEST(NumberText, DoublesHaveAtMostFifteenSignificantDigits) {
    // In binary this product is slightly above 7; fifteen digits hide the difference.
    EXPECT_EQ(core::doubleText(0.07 * 100), "7");
    EXPECT_EQ(core::doubleText(0.045 * 100), "4.5");
    EXPECT_EQ(core::doubleText(0.0), "0");
    EXPECT_EQ(core::doubleText(0.45), "0.45");
    EXPECT_EQ(core::doubleText(1.0 / 3.0), "0.333333333333333");
}

}  // namespace
