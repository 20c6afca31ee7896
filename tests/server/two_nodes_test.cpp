// Two server nodes on one Redis, a player's requests alternating between
// them as behind a load balancer. Each node remembers what it last saw of a
// player's board to post in one round trip; what the other node did since
// (a post, a flag from another board, a sign-out) must still count.
#include <gtest/gtest.h>

#include "server_harness.h"

using namespace server_test;

namespace {

const std::string kBoard = "LB_MOST_MONEY_0001";
const std::string kOtherBoard = "LB_MOST_MONEY_0002";

class TwoNodes : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = makeTempFolder("two-nodes");
        redis_ = std::make_unique<Redis>(folder_ / "redis");
        const std::vector<std::string> options{"--store", "redis", "--redis", "127.0.0.1:" + std::to_string(redis_->port()),
                                               "--burst-per-player", "1000000", "--burst-per-address", "1000000"};
        a_ = std::make_unique<Services>(folder_, options);
        b_ = std::make_unique<Services>(folder_, options);
        ASSERT_TRUE(a_->started()) << a_->log();
        ASSERT_TRUE(b_->started()) << b_->log();
        ca_ = a_->client();
        cb_ = b_->client();
    }
    void TearDown() override {
        a_.reset();
        b_.reset();
        redis_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
    std::unique_ptr<Redis> redis_;
    std::unique_ptr<Services> a_, b_;
    std::unique_ptr<httplib::Client> ca_, cb_;
};

TEST_F(TwoNodes, PostsThroughEitherNodeCountEachOnceAndOnlyRaiseTheBest) {
    Device d;
    ASSERT_EQ(signIn(*ca_, d).status, 201);
    struct Step {
        bool onA;
        const char* score;
        int posts;
        const char* best;
    };
    const Step steps[] = {{true, "100", 1, "100"}, {true, "300", 2, "300"},  {false, "200", 3, "300"},
                          {true, "400", 4, "400"}, {false, "500", 5, "500"}, {true, "450", 6, "500"},
                          {true, "600", 7, "600"}};
    int i = 0;
    for (const Step& s : steps) {
        const std::string key = "two-nodes-" + std::to_string(i++);
        const Answer a = postScore(s.onA ? *ca_ : *cb_, d, kBoard, s.score, key);
        ASSERT_EQ(a.status, 200) << a.raw;
        EXPECT_EQ(a.body["posts"], s.posts) << "post " << i;
        EXPECT_EQ(a.body["best"]["all"], s.best) << "post " << i;
        // A retry through the other node is the same post.
        const Answer again = postScore(s.onA ? *cb_ : *ca_, d, kBoard, s.score, key);
        EXPECT_EQ(again.header("Idempotency-Replayed"), "true") << again.raw;
        EXPECT_EQ(again.body["posts"], s.posts);
    }
}

TEST_F(TwoNodes, AFlagOrASignOutThroughTheOtherNodeHolds) {
    Device d;
    ASSERT_EQ(signIn(*ca_, d).status, 201);
    ASSERT_EQ(postScore(*ca_, d, kBoard, "100", "flag-key-01").body["flagged"], false);
    // Flagged by a score too fast on another board, through the other node.
    ASSERT_EQ(postScore(*cb_, d, kOtherBoard, "1000000000000000", "flag-key-02").body["flagged"], true);
    const Answer flagged = postScore(*ca_, d, kBoard, "200", "flag-key-03");
    ASSERT_EQ(flagged.status, 200) << flagged.raw;
    EXPECT_EQ(flagged.body["flagged"], true);
    EXPECT_EQ(flagged.body["posts"], 2);

    ASSERT_EQ(sendAs(*cb_, d, "DELETE", "/v1/session").status, 204);
    const Answer signedOut = postScore(*ca_, d, kBoard, "300", "flag-key-04");
    EXPECT_EQ(signedOut.status, 401) << signedOut.raw;
    EXPECT_EQ(signedOut.code(), "token_invalid");
    // Nothing was stored by the refused post.
    Device again = d;
    ASSERT_EQ(signIn(*ca_, again).status, 200);
    EXPECT_EQ(postScore(*ca_, again, kBoard, "300", "flag-key-05").body["posts"], 3);
}

}  // namespace
