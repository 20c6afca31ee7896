// Faults: the server killed mid-request, Redis killed and restarted under
// load, Redis down, and a Sentinel failover with two server nodes. Every
// acknowledged write is counted and looked for afterwards; the figures are
// printed and recorded as test properties.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>

#include "server/store_fixture.h"

namespace server_test {
namespace {

// Runs writer threads against a live server, breaks something in the middle, then compares what
// the server holds with what it acknowledged. A Writer repeats a write until it is acknowledged
// and counts it only then. underLoad gives each Writer its own thread, calls the fault once enough
// operations went through, and joins the threads; after that expectAllThere checks the counts and
// report prints their sums. The counts carry no lock, so they may be read only after the join. Two
// Redis tests use no load and send a few fixed writes by hand, to pin down what a refused write
// looks like when it is retried.
const std::string kBoard = "LB_MOST_MONEY_0001";
// Tries per write. With the 20 ms pause after each refusal, 1500 tries cover at least 30 s of
// outage, so the restart or failover has to finish well within that time.
constexpr int kRetries = 1500;
// The writers send far faster than a player: the limits are not under test here.
const std::vector<std::string> kNoRateLimits{"--burst-per-player", "1000000", "--burst-per-address", "1000000"};  // 20 ms apart: a bound only a hang reaches

// Polls done() every 20 ms. The condition is tested before the deadline, so it runs at least once
// and a late success still counts. A done() that blocks, such as a request waiting for its
// timeout, can stretch the wait beyond the limit.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// One player's stream of writes, each retried (same idempotency key, same body)
// until it is acknowledged; what was acknowledged is counted.
struct Writer {
    Device device;
    // Raised only after the acknowledgement, once per write however many tries it took, so they
    // are exactly what the server must still hold at the end.
    int posts = 0, unlocks = 0, saves = 0;
    // Version from the last acknowledged save, 0 before the first. It does not move on a refused
    // try, so a retry repeats the same precondition header.
    std::int64_t saveVersion = 0;
    int failures = 0;  // answers that were no acknowledgement (no answer, 503)

    // op i: a post; every 5th also an unlock; every 7th also a save.
    bool run(int i, const std::function<httplib::Client&(int attempt)>& client) {
        // Repeats one write until attempt() reports it acknowledged. The client is asked for anew
        // with the try number, starting at 0 for each write, which lets a test reconnect or switch
        // nodes between tries. False means all tries were used up.
        auto until = [&](const std::function<bool(httplib::Client&)>& attempt) {
            for (int a = 0; a < kRetries; ++a) {
                if (attempt(client(a))) return true;
                ++failures;
                std::this_thread::sleep_for(20ms);
            }
            return false;
        };
        // The key depends on the device and i but not on the try, so a retry of a post that was
        // stored before its answer got lost is recognised as the same post. Another i gives
        // another key.
        const std::string key = "w" + device.publicHex().substr(0, 8) + "-" + std::to_string(i);
        if (!until([&](httplib::Client& c) {
                Answer a = postScore(c, device, kBoard, std::to_string(1000 + i), key);
                // Operations run in order from i = 0 with one post each, so the answer to
                // operation 4 must say 5 posts. A 6 would mean a retry was counted twice. The
                // failure is recorded without stopping the writer.
                if (a.status == 200 && a.body["posts"] != i + 1) ADD_FAILURE() << "counted " << a.body["posts"] << " posts after " << i + 1 << ": " << a.raw;
                return a.status == 200;
            }))
            return false;
        ++posts;
        if (i % 5 == 0) {
            if (!until([&](httplib::Client& c) {
                    // The id contains i, so every unlock is a different achievement: 60 operations
                    // unlock ACH_0, ACH_5 up to ACH_55, twelve in all.
                    const int s = sendAs(c, device, "PUT", "/v1/me/achievements/ACH_" + std::to_string(i)).status;
                    return s == 200 || s == 201;
                }))
                return false;
            ++unlocks;
        }
        if (i % 7 == 0) {
            if (!until([&](httplib::Client& c) {
                    httplib::Headers h;
                    // The first save may only create, later ones must replace the version last
                    // acknowledged. If a save was stored but its answer was lost, the retry
                    // carries an outdated precondition with the same body, and the writer goes on
                    // only if the server acknowledges that too.
                    if (saveVersion == 0) h.emplace("If-None-Match", "*");
                    else h.emplace("If-Match", std::to_string(saveVersion));
                    Answer a = sendAs(c, device, "PUT", "/v1/me/save", bundleText(i), h);
                    if (a.status == 200 || a.status == 201) saveVersion = a.body["version"];
                    return a.status == 200 || a.status == 201;
                }))
                return false;
            ++saves;
        }
        return true;
    }

    // Everything acknowledged is there: the posts (each counted once), the best, the unlocks, the newest save.
    void expectAllThere(httplib::Client& c, int ops) {
        // A last post reads the count and the best score. Its score of 1 is below every earlier
        // one, so the best stays as it was, and its own key makes it count as one more post: 61
        // after 60 operations.
        Answer last = postScore(c, device, kBoard, "1", "w-check-" + device.publicHex().substr(0, 8));
        EXPECT_EQ(last.body["posts"], posts + 1) << last.raw;
        // Scores rise with i, so the best is the last one sent: 1059 for 60 operations. It is
        // compared as a string.
        EXPECT_EQ(last.body["best"]["all"], std::to_string(1000 + ops - 1)) << last.raw;
        Answer achievements = sendAs(c, device, "GET", "/v1/me/achievements");
        EXPECT_EQ(achievements.body["achievements"].size(), static_cast<std::size_t>(unlocks)) << achievements.raw;
        Answer save = sendAs(c, device, "GET", "/v1/me/save");
        // The integer division finds the last operation that saved: for 60 operations 59 / 7 * 7 =
        // 56, for 80 it is 77.
        EXPECT_EQ(save.body["keys"][0]["value"], (ops - 1) / 7 * 7) << save.raw;
        // Versions must go up by one per save: operations 0, 7 up to 56 make nine saves, so
        // version 9. A higher number would show that a retry stored the same save again.
        EXPECT_EQ(save.header("X-Save-Version"), std::to_string(saves));
    }
};

// Call it from the test body and once per test: the properties attach to the running test, and a
// second value under the same name replaces the first.
void report(const std::string& what, int posts, int unlocks, int saves, int failures) {
    std::cout << what << ": acknowledged " << posts << " posts, " << unlocks << " unlocks, " << saves
              << " saves, each looked for afterwards; " << failures << " tries were not acknowledged and retried"
              << std::endl;
    ::testing::Test::RecordProperty("acknowledged_posts", posts);
    ::testing::Test::RecordProperty("acknowledged_unlocks", unlocks);
    ::testing::Test::RecordProperty("acknowledged_saves", saves);
    ::testing::Test::RecordProperty("unacknowledged_tries", failures);
}

// Load from a few writers while `fault` runs once enough was acknowledged.
void underLoad(std::vector<Writer>& writers, int ops, const std::function<httplib::Client&(int writer, int attempt)>& client,
               const std::function<void()>& fault) {
    // Counts finished operations of all writers together. With four writers and 60 operations
    // each, the fault starts after 60 of 240, which leaves most of the load to run into it.
    std::atomic<int> acknowledged{0};
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < writers.size(); ++w)
        threads.emplace_back([&, w] {
            // Thread w touches only writers[w], which is why no lock is needed; the vector must
            // not be resized meanwhile.
            for (int i = 0; i < ops; ++i) {
                // A failed ASSERT here leaves only this thread's lambda. The other writers carry
                // on, and the join below still happens.
                ASSERT_TRUE(writers[w].run(i, [&](int attempt) -> httplib::Client& { return client(static_cast<int>(w), attempt); }))
                    << "op " << i << " was never acknowledged";
                ++acknowledged;
            }
        });
    EXPECT_TRUE(waitUntil([&] { return acknowledged >= ops; })) << "no load before the fault";
    // Runs on the calling thread while the writers keep sending. An ASSERT that fails inside the
    // fault returns just from the fault, so the threads are joined in that case too.
    fault();
    for (auto& t : threads) t.join();
}

class Faults : public StoreFixture {};

TEST_P(Faults, AServerKilledMidRequestLosesNoAcknowledgedWriteAndCountsNothingTwice) {
    start(kNoRateLimits);
    std::vector<Writer> writers(4);
    for (Writer& w : writers) ASSERT_EQ(signIn(*client_, w.device).status, 201);
    // One client per writer, made anew for every try: a killed server leaves dead connections.
    std::mutex portMutex;
    // Shared between the writers and the fault, hence the mutex. The entries of clients need none
    // among themselves, as each writer replaces only its own.
    int port = services_->port();
    std::vector<std::unique_ptr<httplib::Client>> clients(writers.size());
    auto client = [&](int w, int) -> httplib::Client& {
        std::lock_guard lock(portMutex);
        // Destroys the writer's previous client, so a returned reference is good only until the
        // same writer's next try.
        clients[static_cast<std::size_t>(w)] = std::make_unique<httplib::Client>("127.0.0.1", port);
        clients[static_cast<std::size_t>(w)]->set_read_timeout(30);
        return *clients[static_cast<std::size_t>(w)];
    };
    const int ops = 60;
    underLoad(writers, ops, client, [&] {
        services_->kill();
        std::vector<std::string> options = storeOptions();
        options.insert(options.end(), kNoRateLimits.begin(), kNoRateLimits.end());
        // Same folder and store options as before, so the new server opens the data the killed one
        // left. It is started before the lock is taken: meanwhile the writers fail against the old
        // port and retry instead of hanging on the mutex.
        auto restarted = std::make_unique<Services>(folder_, options);
        ASSERT_TRUE(restarted->started()) << restarted->log();
        std::lock_guard lock(portMutex);
        port = restarted->port();
        services_ = std::move(restarted);
    });
    // The fixture's client still points at the killed server, so the checks need one made for the
    // new server.
    client_ = services_->client();
    int posts = 0, unlocks = 0, saves = 0, failures = 0;
    for (Writer& w : writers) {
        w.expectAllThere(*client_, ops);
        posts += w.posts, unlocks += w.unlocks, saves += w.saves, failures += w.failures;
    }
    report("server killed mid-request (" + GetParam() + ")", posts, unlocks, saves, failures);
}

INSTANTIATE_TEST_SUITE_P(BothStores, Faults, ::testing::Values("sqlite", "redis"), storeName);

// For tests that run their own Redis processes. Those are locals of the test body, so they are
// gone before TearDown removes the folder they work in.
class RedisFaults : public ::testing::Test {
protected:
    void SetUp() override { folder_ = makeTempFolder("redis-faults"); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};

TEST_F(RedisFaults, RedisKilledAndRestartedUnderLoadKeepsEveryAcknowledgedWrite) {
    Redis redis(folder_ / "redis");
    Services services(folder_, {"--store", "redis", "--redis", "127.0.0.1:" + std::to_string(redis.port()),
                                "--redis-timeout-ms", "500", "--burst-per-player", "1000000", "--burst-per-address", "1000000"});
    ASSERT_TRUE(services.started()) << services.log();
    std::vector<Writer> writers(4);
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (Writer& w : writers) {
        // One lasting client per writer is enough here, because the server itself stays up and
        // only its store goes away.
        clients.push_back(services.client());
        ASSERT_EQ(signIn(*clients.back(), w.device).status, 201);
    }
    const int ops = 80;
    underLoad(writers, ops, [&](int w, int) -> httplib::Client& { return *clients[static_cast<std::size_t>(w)]; }, [&] {
        redis.kill();
        // Down: the server answers 503 with Retry-After, and the writers retry.
        auto probe = services.client();
        Answer down = sendAs(*probe, writers[0].device, "GET", "/v1/me");
        EXPECT_EQ(down.status, 503) << down.raw;
        EXPECT_EQ(down.code(), "unavailable");
        EXPECT_EQ(down.header("Retry-After"), "1");
        // The server was told the Redis port once, at its start, so Redis has to come back on that
        // same port.
        redis.start();
    });
    int posts = 0, unlocks = 0, saves = 0, failures = 0;
    auto check = services.client();
    for (Writer& w : writers) {
        w.expectAllThere(*check, ops);
        posts += w.posts, unlocks += w.unlocks, saves += w.saves, failures += w.failures;
    }
    report("Redis killed and restarted under load", posts, unlocks, saves, failures);
}

TEST_F(RedisFaults, WhileRedisIsDownEveryRequestAnswers503AndTheServerRecovers) {
    Redis redis(folder_ / "redis");
    Services services(folder_, {"--store", "redis", "--redis", "127.0.0.1:" + std::to_string(redis.port()),
                                "--redis-timeout-ms", "500", "--burst-per-player", "1000000", "--burst-per-address", "1000000"});
    ASSERT_TRUE(services.started()) << services.log();
    auto c = services.client();
    Device d;
    ASSERT_EQ(signIn(*c, d).status, 201);
    redis.stop();
    // The four requests are sent in this order, all before the first check: a read and a post as
    // the player, then a board and the health check without a player.
    for (const Answer& a : {sendAs(*c, d, "GET", "/v1/me"), postScore(*c, d, kBoard, "10", "down-key-01"),
                            send(*c, "GET", "/v1/leaderboards/" + kBoard), send(*c, "GET", "/v1/health")}) {
        EXPECT_EQ(a.status, 503) << a.raw;
        EXPECT_EQ(a.code(), "unavailable");
        EXPECT_EQ(a.header("Retry-After"), "1");
    }
    redis.start();
    EXPECT_TRUE(waitUntil([&] { return send(*c, "GET", "/v1/health").status == 200; }));
    // Same key as the post refused above. A count of 1 shows that the refused try and this one did
    // not add up to two posts.
    EXPECT_EQ(postScore(*c, d, kBoard, "10", "down-key-01").body["posts"], 1);
}

// A write the replica did not confirm is refused (503), but the primary holds
// it: a retry through another node finds it there (a replayed post, an
// achievement already unlocked, the same save). That answer must wait for the
// replica too, or a failover could drop a write the player was told was kept.
TEST_F(RedisFaults, ARetryOfAWriteNoReplicaConfirmedIsAcknowledgedOnlyOnceOneDoes) {
    Redis primary(folder_ / "primary");
    Redis replica(folder_ / "replica", 0, primary.port());
    // With one replica required per write, even the sign-in below depends on the replica being
    // linked already.
    ASSERT_TRUE(waitUntil([&] { return replica.command({"INFO", "replication"}).find("master_link_status:up") != std::string::npos; }));
    std::vector<std::string> options{"--store", "redis", "--redis", "127.0.0.1:" + std::to_string(primary.port()),
                                     "--redis-wait-replicas", "1", "--redis-wait-timeout-ms", "200"};
    options.insert(options.end(), kNoRateLimits.begin(), kNoRateLimits.end());
    Services nodeA(folder_, options), nodeB(folder_, options);
    ASSERT_TRUE(nodeA.started()) << nodeA.log();
    ASSERT_TRUE(nodeB.started()) << nodeB.log();
    auto a = nodeA.client(), b = nodeB.client();
    Device device;
    ASSERT_EQ(signIn(*a, device).status, 201);
    httplib::Headers firstSave{{"If-None-Match", "*"}};
    // Key, score, achievement and save body are fixed, so each call after the first is a retry of
    // the same write, whichever node it goes to.
    const auto post = [&](httplib::Client& c) { return postScore(c, device, kBoard, "1234", "retried-post-1").status; };
    const auto unlock = [&](httplib::Client& c) { return sendAs(c, device, "PUT", "/v1/me/achievements/ACH_RETRIED").status; };
    const auto save = [&](httplib::Client& c) { return sendAs(c, device, "PUT", "/v1/me/save", bundleText(7), firstSave).status; };

    replica.freeze();
    const std::function<int(httplib::Client&)> writes[] = {post, unlock, save};
    for (const auto& write : writes) {
        // Node A must go first: its refused try leaves the write on the primary, and that is what
        // turns node B's request into a retry.
        EXPECT_EQ(write(*a), 503);
        EXPECT_EQ(write(*b), 503) << "a retry was acknowledged while no replica had the write";
    }
    replica.thaw();
    EXPECT_TRUE(waitUntil([&] { return post(*b) == 200; }, 30s));
    EXPECT_TRUE(waitUntil([&] { const int s = unlock(*b); return s == 200 || s == 201; }, 30s));
    EXPECT_TRUE(waitUntil([&] { const int s = save(*b); return s == 200 || s == 201; }, 30s));
    Answer again = postScore(*a, device, kBoard, "1234", "retried-post-1");
    EXPECT_EQ(again.body["posts"], 1) << again.raw;  // counted once
}

TEST_F(RedisFaults, AfterAFailoverEveryWriteTheServersAcknowledgedIsOnTheNewPrimary) {
    Redis primary(folder_ / "primary");
    Redis replica(folder_ / "replica", 0, primary.port());
    ASSERT_TRUE(waitUntil([&] { return replica.command({"INFO", "replication"}).find("master_link_status:up") != std::string::npos; }));
    std::vector<std::unique_ptr<Sentinel>> sentinels;
    std::string sentinelList;
    for (int i = 0; i < 3; ++i) {
        sentinels.push_back(std::make_unique<Sentinel>(folder_ / ("sentinel" + std::to_string(i)), primary.port(), 2));
        sentinelList += (i ? "," : "") + std::string("127.0.0.1:") + std::to_string(sentinels.back()->port());
    }
    // A Sentinel that has not yet found the replica or the other Sentinels (a few of
    // their rounds, longer on a busy machine) cannot take part in the failover.
    for (const auto& sentinel : sentinels)
        ASSERT_TRUE(waitUntil([&] {
            // A Sentinel includes itself in the count, so 3 means it knows both others. All three
            // are asked, since each learns this on its own.
            return redisCommand(sentinel->port(), {"INFO", "sentinel"}).find("slaves=1,sentinels=3") != std::string::npos;
        })) << "the Sentinels did not find the replica and each other";
    // The nodes get the Sentinels instead of a Redis address, so they can learn of the new
    // primary. Requiring one replica means that an acknowledged write was already on the server
    // that gets promoted.
    const std::vector<std::string> nodeOptions{"--store", "redis", "--redis-sentinels", sentinelList,
                                               "--redis-wait-replicas", "1", "--redis-wait-timeout-ms", "500",
                                               "--redis-timeout-ms", "500", "--burst-per-player", "1000000", "--burst-per-address", "1000000"};
    Services nodeA(folder_, nodeOptions), nodeB(folder_, nodeOptions);
    ASSERT_TRUE(nodeA.started()) << nodeA.log();
    ASSERT_TRUE(nodeB.started()) << nodeB.log();
    std::vector<Writer> writers(4);
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (std::size_t w = 0; w < writers.size(); ++w) {
        // Writer w owns clients w * 2 (node A) and w * 2 + 1 (node B); writer 2 has 4 and 5. Try
        // numbers restart at 0 for each write, so a first try goes to node A, the next to node B,
        // and so on.
        clients.push_back(nodeA.client());
        clients.push_back(nodeB.client());
        ASSERT_EQ(signIn(*clients[w * 2], writers[w].device).status, 201);
    }
    const int ops = 60;
    // Each writer alternates between the two nodes, as behind a load balancer.
    underLoad(writers, ops,
              [&](int w, int attempt) -> httplib::Client& { return *clients[static_cast<std::size_t>(w * 2 + attempt % 2)]; },
              [&] {
                  primary.kill();
                  // The Sentinels promote the replica; the old primary then comes back as its replica.
                  EXPECT_TRUE(waitUntil([&] {
                      return redisCommand(sentinels[0]->port(), {"SENTINEL", "get-master-addr-by-name", "pfand"})
                                 .find(std::to_string(replica.port())) != std::string::npos;
                  })) << "no failover";
                  // Needed for the load to finish: the promoted server has no other replica, and
                  // without one no write could be confirmed, so the writers would run out of
                  // tries.
                  primary.start();
              });
    int posts = 0, unlocks = 0, saves = 0, failures = 0;
    for (std::size_t w = 0; w < writers.size(); ++w) {
        // Checked through node B, while the sign-in went through node A, so both nodes must have
        // found the new primary's data.
        writers[w].expectAllThere(*clients[w * 2 + 1], ops);
        posts += writers[w].posts, unlocks += writers[w].unlocks, saves += writers[w].saves, failures += writers[w].failures;
    }
    EXPECT_NE(replica.command({"ROLE"}).find("master"), std::string::npos);
    report("Sentinel failover with two server nodes", posts, unlocks, saves, failures);
    // A failover gone wrong is told by what Redis and the Sentinels logged.
    if (HasFailure()) {
        std::cout << "the old primary's log (both its starts):\n" << primary.log() << "the replica's log:\n" << replica.log();
        for (std::size_t i = 0; i < sentinels.size(); ++i) std::cout << "Sentinel " << i << "'s log:\n" << sentinels[i]->log();
    }
}

}  // namespace
}  // namespace server_test
