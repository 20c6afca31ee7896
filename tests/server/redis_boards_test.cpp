// How the Redis store lays out a board's periods: a week's and a day's sorted
// set are gone a day after their period, the all-time one stays; the expiry is
// set when a post adds a player, and every later post leaves it so.
#include <gtest/gtest.h>

#include <ctime>

#include "periods.h"
#include "server_harness.h"

using namespace server_test;

namespace {

const std::string kBoard = "LB_MOST_MONEY_0001";
constexpr std::int64_t kRetentionSeconds = 24 * 3600;

class RedisBoards : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = makeTempFolder("redis-boards");
        redis_ = std::make_unique<Redis>(folder_ / "redis");
        services_ = std::make_unique<Services>(
            folder_, std::vector<std::string>{"--store", "redis", "--redis", "127.0.0.1:" + std::to_string(redis_->port())});
        ASSERT_TRUE(services_->started()) << services_->log();
        client_ = services_->client();
    }
    void TearDown() override {
        services_.reset();
        redis_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Each period's board key with the expiry it must have (-1: none).
    std::vector<std::pair<std::string, std::string>> expectedExpiries(std::int64_t now) const {
        std::vector<std::pair<std::string, std::string>> keys;
        for (pfs::Period p : pfs::kPeriods) {
            const pfs::PeriodSpan span = pfs::periodAt(p, now);
            keys.emplace_back("pfs:lb:" + kBoard + ":" + span.id,
                              span.ends > 0 ? std::to_string(span.ends + kRetentionSeconds) : "-1");
        }
        return keys;
    }
    std::filesystem::path folder_;
    std::unique_ptr<Redis> redis_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(RedisBoards, APeriodsBoardExpiresADayAfterItAndTheAllTimeBoardNever) {
    Device first, second;
    ASSERT_EQ(signIn(*client_, first).status, 201);
    ASSERT_EQ(signIn(*client_, second).status, 201);
    const std::int64_t before = std::time(nullptr);
    // The first post adds the player (and makes the keys); the later ones,
    // one lower and one through the one-round-trip path, only raise or keep.
    const std::pair<Device*, const char*> posts[] = {
        {&first, "100"}, {&first, "50"}, {&first, "200"}, {&second, "150"}, {&second, "300"}};
    int i = 0;
    for (const auto& [device, score] : posts)
        ASSERT_EQ(postScore(*client_, *device, kBoard, score, "boards-" + std::to_string(i++)).status, 200);
    const std::int64_t after = std::time(nullptr);
    if (expectedExpiries(before) != expectedExpiries(after)) GTEST_SKIP() << "a day ended during the posts";
    for (const auto& [key, expiry] : expectedExpiries(after)) {
        EXPECT_EQ(redis_->command({"ZCARD", key}), "2") << key;
        EXPECT_EQ(redis_->command({"EXPIRETIME", key}), expiry) << key;
    }
}

}  // namespace
