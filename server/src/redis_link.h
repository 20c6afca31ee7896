#pragma once
// Connections to Redis (hiredis): a few shared connections that carry the
// commands of many requests at once, a bounded pool of connections of their
// own for transactions (WATCH), the primary found through Sentinel when
// Sentinels are given, and WAIT for replicas before a write counts as done.
//
// On a shared connection, the requests that queued while its last round trip
// was out go together: all their commands in one write (each request's
// contiguous), the replies read back in order and handed to each request.
// Redis then serves many requests per read, write and AOF sync.
//
// Any fault (no connection, a timeout, a primary that turned replica,
// "READONLY", "LOADING") throws StoreUnavailable, to every request waiting on
// that connection; the connection is dropped, and with Sentinels they are
// asked again for the primary, so the next request goes to the new one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace pfs {

struct Endpoint {
    std::string host;
    int port = 0;
};

// One reply, owned: nested arrays are read through it.
class RedisReply {
public:
    RedisReply() = default;
    explicit RedisReply(redisReply* reply);
    RedisReply(RedisReply&&) noexcept;
    RedisReply& operator=(RedisReply&&) noexcept;
    ~RedisReply();

    bool isNil() const;
    bool isError() const;
    std::string text() const;          // a string, status or error reply; "" for nil
    std::int64_t integer() const;      // an integer reply, or a string of digits
    std::size_t size() const;          // elements of an array reply
    std::string textAt(std::size_t i) const;
    bool nilAt(std::size_t i) const;
    std::int64_t integerAt(std::size_t i) const;
    // The array reply of element i (for EXEC's answers); a view, owned by this reply.
    const redisReply* at(std::size_t i) const;
    const redisReply* raw() const { return reply_; }

private:
    redisReply* reply_ = nullptr;
    bool owned_ = true;
};

std::string replyText(const redisReply* r);
std::int64_t replyInteger(const redisReply* r);

using Command = std::vector<std::string>;

class RedisLink {
public:
    struct Options {
        Endpoint primary{"127.0.0.1", 6379};
        std::vector<Endpoint> sentinels;  // when given, the primary comes from them
        std::string masterName = "pfand";
        std::string password;
        int connections = 128;  // of their own, for transactions
        int shared = 8;         // shared by all other requests
        std::chrono::milliseconds timeout{2000};
        int waitReplicas = 0;
        std::chrono::milliseconds waitTimeout{1000};
    };

    class Lease;

    explicit RedisLink(Options options);
    ~RedisLink();

    // For one request: its commands go on a shared connection, so it must not
    // rely on state a connection keeps between round trips (WATCH, SELECT).
    Lease lease();
    // A connection of the request's own (for WATCH ... EXEC); throws
    // StoreUnavailable when none can be had in time.
    Lease exclusiveLease();
    const Options& options() const { return options_; }
    // The primary connected to now (for tests and logs).
    Endpoint currentPrimary();

private:
    struct Connection;
    struct Shared;
    struct Pending;
    friend class Lease;

    std::unique_ptr<Connection> connect();
    // Queues the request on the shared connection and returns once it is
    // answered; the first to queue while none is out leads the round trip.
    void submit(Shared& shared, Pending& request);
    // The shared connection for a round trip: an idle one, else the least loaded.
    Shared& pick();
    // The leader's round trip for everything queued on `shared`.
    void serve(Shared& shared, const std::vector<Pending*>& batch);
    Endpoint primaryAddress();
    void giveBack(std::unique_ptr<Connection> c, bool broken);

    Options options_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;
    // Bumped when the primary may have moved: older connections are dropped.
    std::atomic<std::uint64_t> generation_{0};
    std::mutex primaryMutex_;
    Endpoint primary_;
    std::uint64_t primaryGeneration_ = ~std::uint64_t{0};
    std::vector<std::unique_ptr<Shared>> shared_;
    std::atomic<std::uint64_t> nextShared_{0};
};

class RedisLink::Lease {
public:
    Lease(RedisLink& link, std::unique_ptr<Connection> c);
    explicit Lease(RedisLink& link);  // on the shared connections
    Lease(Lease&&) noexcept;
    ~Lease();

    RedisReply run(const Command& command);
    // Sends all, then reads all replies in order.
    std::vector<RedisReply> pipeline(const std::vector<Command>& commands);
    // After a write: WAIT for the configured replicas; throws when too few confirm.
    // On the shared connections the WAIT goes on the connection of the last
    // round trip, so that round trip must carry the last of the writes.
    void confirmWrite();
    // Before an answer that rests on what the primary already holds (a replayed
    // post, an achievement already unlocked, a save already stored): that may
    // be a write no replica confirmed, so a write of no meaning to the game
    // goes first, and its WAIT confirms everything the primary took before it.
    void confirmExisting();

private:
    void fail(const std::string& what);
    RedisLink* link_;
    std::unique_ptr<Connection> c_;  // own connection, or none on the shared ones
    // The shared connection that carried this request's commands last: a WAIT
    // confirms the writes sent on the connection it goes on, so only on that one.
    Shared* shared_ = nullptr;
    std::uint64_t serial_ = 0;
    bool broken_ = false;
};

}  // namespace pfs
