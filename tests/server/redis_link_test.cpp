// The Redis link's shared connections: many requests at once on few
// connections, each answered with its own replies, and a fault that fails the
// requests waiting on it while the ones after it succeed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "redis_link.h"
#include "server/server_harness.h"
#include "store.h"

namespace server_test {
namespace {

class RedisLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = makeTempFolder("redis-link");
        redis_ = std::make_unique<Redis>(folder_ / "redis");
    }
    void TearDown() override {
        redis_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    pfs::RedisLink::Options options(int shared) const {
        pfs::RedisLink::Options o;
        o.primary = {"127.0.0.1", redis_->port()};
        o.shared = shared;
        o.timeout = 300ms;
        return o;
    }
    std::filesystem::path folder_;
    std::unique_ptr<Redis> redis_;
};

// Runs body(thread) on `threads` threads at once.
void together(int threads, const std::function<void(int)>& body) {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) running.emplace_back(body, t);
    for (auto& t : running) t.join();
}

TEST_F(RedisLinkTest, ManyRequestsAtOnceOnFewConnectionsEachGetTheirOwnReplies) {
    for (int shared : {1, 3}) {
        SCOPED_TRACE("shared connections: " + std::to_string(shared));
        pfs::RedisLink link(options(shared));
        std::atomic<int> wrong{0};
        together(16, [&](int t) {
            for (int i = 0; i < 200; ++i) {
                auto lease = link.lease();
                const std::string own = "t" + std::to_string(t) + "-" + std::to_string(i);
                // A write, then a pipeline that reads it back: one request's commands in order.
                lease.run({"SET", "k:" + own, own});
                auto replies = lease.pipeline({{"ECHO", own}, {"GET", "k:" + own}, {"INCR", "n:" + std::to_string(t)}});
                if (replies.size() != 3 || replies[0].text() != own || replies[1].text() != own ||
                    replies[2].integer() != i + 1)
                    ++wrong;
            }
        });
        EXPECT_EQ(wrong, 0);
        redis_->command({"FLUSHALL"});
    }
}

TEST_F(RedisLinkTest, AFaultFailsTheRequestsWaitingOnTheConnectionAndTheNextOnesSucceed) {
    pfs::RedisLink link(options(1));
    ASSERT_EQ(link.lease().run({"PING"}).text(), "PONG");
    // Frozen: the connection stays open, no reply comes, every round trip times out.
    redis_->freeze();
    std::atomic<int> unavailable{0};
    together(8, [&](int t) {
        try {
            link.lease().run({"ECHO", std::to_string(t)});
        } catch (const pfs::StoreUnavailable&) {
            ++unavailable;
        }
    });
    redis_->thaw();
    EXPECT_EQ(unavailable, 8);
    std::atomic<int> answered{0};
    together(8, [&](int t) {
        if (link.lease().run({"ECHO", std::to_string(t)}).text() == std::to_string(t)) ++answered;
    });
    EXPECT_EQ(answered, 8);
}

TEST_F(RedisLinkTest, AWriteIsConfirmedOnlyByTheConnectionThatCarriedIt) {
    auto o = options(1);
    o.waitReplicas = 1;
    o.waitTimeout = 100ms;
    pfs::RedisLink link(o);
    // No replica: the write is carried but never confirmed.
    auto lease = link.lease();
    lease.run({"SET", "k", "v"});
    EXPECT_THROW(lease.confirmWrite(), pfs::StoreUnavailable);
    // A request that wrote nothing on the connection has nothing a WAIT could confirm.
    EXPECT_THROW(link.lease().confirmWrite(), pfs::StoreUnavailable);
}

}  // namespace
}  // namespace server_test
