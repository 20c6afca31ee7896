#pragma once
// Connections to Redis (hiredis): a bounded pool, pipelined commands, the
// primary found through Sentinel when Sentinels are given, and WAIT for
// replicas before a write counts as done.
//
// Any fault (no connection, a timeout, a primary that turned replica,
// "READONLY", "LOADING") throws StoreUnavailable; the pool then drops that
// connection, and with Sentinels asks them again for the primary, so the next
// request goes to the new one.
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
        int connections = 128;
        std::chrono::milliseconds timeout{2000};
        int waitReplicas = 0;
        std::chrono::milliseconds waitTimeout{1000};
    };

    class Lease;

    explicit RedisLink(Options options);
    ~RedisLink();

    // A connection for one request; throws StoreUnavailable when none can be had in time.
    Lease lease();
    const Options& options() const { return options_; }
    // The primary connected to now (for tests and logs).
    Endpoint currentPrimary();

private:
    struct Connection;
    friend class Lease;

    std::unique_ptr<Connection> connect();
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
};

class RedisLink::Lease {
public:
    Lease(RedisLink& link, std::unique_ptr<Connection> c);
    Lease(Lease&&) noexcept;
    ~Lease();

    RedisReply run(const Command& command);
    // Sends all, then reads all replies in order.
    std::vector<RedisReply> pipeline(const std::vector<Command>& commands);
    // After a write: WAIT for the configured replicas; throws when too few confirm.
    void confirmWrite();

private:
    void fail(const std::string& what);
    RedisLink* link_;
    std::unique_ptr<Connection> c_;
    bool broken_ = false;
};

}  // namespace pfs
