/*
 * Runs Redis commands through hiredis, either batched with other requests on a few shared
 * connections or on an exclusive one from a pool. A Lease without its own connection queues a
 * Pending on a Shared; one waiting thread leads, sends the whole queue as one pipeline and wakes
 * the rest. Raising generation_ makes connections opened earlier stale and the cached primary
 * address due for a new lookup. confirmWrite must follow the writes on the same Lease, because
 * WAIT only covers the connection that carried them.
 */
#include "redis_link.h"

#include <hiredis.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

#include "store.h"

namespace pfs {

RedisReply::RedisReply(redisReply* reply) : reply_(reply) {}
// The source is left null, so the reply is freed once.
RedisReply::RedisReply(RedisReply&& other) noexcept : reply_(std::exchange(other.reply_, nullptr)) {}
RedisReply& RedisReply::operator=(RedisReply&& other) noexcept {
    if (this != &other) {
        if (reply_) freeReplyObject(reply_);
        reply_ = std::exchange(other.reply_, nullptr);
    }
    return *this;
}
RedisReply::~RedisReply() {
    if (reply_) freeReplyObject(reply_);
}

// Null, nil and array replies all give an empty string; use isNil or nilAt to tell nil from empty
// text.
std::string replyText(const redisReply* r) {
    if (!r) return {};
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
        return std::string(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
    return {};
}

// Accepts numbers sent as strings too; text that does not start with a number, or overflows, gives
// 0.
std::int64_t replyInteger(const redisReply* r) {
    if (!r) return 0;
    if (r->type == REDIS_REPLY_INTEGER) return r->integer;
    if (r->type == REDIS_REPLY_STRING) {
        try {
            return std::stoll(std::string(r->str, r->len));
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// True as well when there is no reply at all, which is how a failed round trip in runOn shows up.
bool RedisReply::isNil() const { return !reply_ || reply_->type == REDIS_REPLY_NIL; }
bool RedisReply::isError() const { return reply_ && reply_->type == REDIS_REPLY_ERROR; }
std::string RedisReply::text() const { return replyText(reply_); }
std::int64_t RedisReply::integer() const { return replyInteger(reply_); }
std::size_t RedisReply::size() const {
    return reply_ && reply_->type == REDIS_REPLY_ARRAY ? reply_->elements : 0;
}
// The pointer is borrowed and lives as long as this RedisReply. size() is 0 for anything but an
// array, so the one check covers wrong types too.
const redisReply* RedisReply::at(std::size_t i) const { return i < size() ? reply_->element[i] : nullptr; }
std::string RedisReply::textAt(std::size_t i) const { return replyText(at(i)); }
bool RedisReply::nilAt(std::size_t i) const {
    const redisReply* r = at(i);
    return !r || r->type == REDIS_REPLY_NIL;
}
std::int64_t RedisReply::integerAt(std::size_t i) const { return replyInteger(at(i)); }

struct RedisLink::Connection {
    redisContext* ctx = nullptr;
    // Value of generation_ when the connection was begun; once the two differ, the connection is
    // not used again.
    std::uint64_t generation = 0;
    ~Connection() {
        if (ctx) redisFree(ctx);
    }
};

// One request's commands on a shared connection, or its WAIT (`confirm`).
struct RedisLink::Pending {
    // Borrowed from the caller, who stays blocked in submit until `done` is set.
    const std::vector<Command>* commands = nullptr;
    bool confirm = false;
    std::uint64_t serial = 0;  // in: for a WAIT, the connection that carried the writes; out: the one used
    std::vector<RedisReply> replies;
    std::int64_t confirmed = 0;  // replicas that confirmed, for a WAIT
    std::string error;           // the fault, when there was one
    bool done = false;
    // Set under the mutex: this request's thread must run the next round trip.
    bool lead = false;
    std::condition_variable wake;
};

struct RedisLink::Shared {
    std::mutex mutex;
    // Points at Pending objects on the stacks of waiting threads; no ownership.
    std::deque<Pending*> queue;
    bool busy = false;  // a round trip is out; its leader alone touches the connection
    std::atomic<int> load{0};  // requests queued or out, read without the lock to pick one
    std::unique_ptr<Connection> connection;
    std::uint64_t serial = 0;  // of the connection, new for every one
};

namespace {

timeval toTimeval(std::chrono::milliseconds ms) {
    // 1500 ms becomes 1 second and 500000 microseconds.
    return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

// Gives null on any failure. hiredis can return a context that carries an error, and that one must
// still be freed here.
redisContext* open(const Endpoint& at, std::chrono::milliseconds timeout) {
    redisContext* ctx = redisConnectWithTimeout(at.host.c_str(), at.port, toTimeval(timeout));
    if (!ctx) return nullptr;
    if (ctx->err) {
        redisFree(ctx);
        return nullptr;
    }
    redisSetTimeout(ctx, toTimeval(timeout));
    return ctx;
}

// Passes explicit lengths, so parts may hold spaces or zero bytes. A transport fault gives an
// empty RedisReply.
RedisReply runOn(redisContext* ctx, const Command& command) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& part : command) {
        argv.push_back(part.data());
        lengths.push_back(part.size());
    }
    return RedisReply(static_cast<redisReply*>(
        redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lengths.data())));
}

// Errors that mean "this is not (or not yet) the primary": look again.
bool primaryMoved(const std::string& error) {
    // rfind from position 0 matches only at the start, so the same word later in a message does
    // not count.
    for (const char* prefix : {"READONLY", "LOADING", "MASTERDOWN", "NOREPLICAS"})
        if (error.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

RedisLink::RedisLink(Options options) : options_(std::move(options)) {
    // At least one, since pick takes a remainder by the size.
    for (int i = 0; i < std::max(1, options_.shared); ++i) shared_.push_back(std::make_unique<Shared>());
}
RedisLink::~RedisLink() = default;

// Looks the address up once per generation. The mutex stays held while Sentinels are asked, so
// callers arriving meanwhile wait for that answer instead of asking too.
Endpoint RedisLink::primaryAddress() {
    std::lock_guard lock(primaryMutex_);
    // Read before the lookup: if it is raised meanwhile, the stored number is already old and the
    // next call asks again.
    const std::uint64_t generation = generation_.load();
    if (primaryGeneration_ == generation) return primary_;
    if (options_.sentinels.empty()) {
        primary_ = options_.primary;
    } else {
        bool found = false;
        for (const Endpoint& sentinel : options_.sentinels) {
            redisContext* ctx = open(sentinel, options_.timeout);
            if (!ctx) continue;
            RedisReply reply = runOn(ctx, {"SENTINEL", "get-master-addr-by-name", options_.masterName});
            redisFree(ctx);
            // An unknown master name gives nil, hence size 0, and the next Sentinel is tried.
            if (reply.size() == 2) {
                primary_ = {reply.textAt(0), static_cast<int>(reply.integerAt(1))};
                found = true;
                break;
            }
        }
        if (!found) throw StoreUnavailable("redis: no Sentinel names a primary for " + options_.masterName);
    }
    primaryGeneration_ = generation;
    return primary_;
}

Endpoint RedisLink::currentPrimary() { return primaryAddress(); }

std::unique_ptr<RedisLink::Connection> RedisLink::connect() {
    auto c = std::make_unique<Connection>();
    // Taken before the address is looked up, so a move noticed during the connect makes this
    // connection stale rather than wrongly current.
    c->generation = generation_.load();
    const Endpoint at = primaryAddress();
    c->ctx = open(at, options_.timeout);
    if (!c->ctx) {
        // Makes the next attempt look the address up again instead of reusing the cached one.
        generation_.fetch_add(1);
        throw StoreUnavailable("redis: cannot connect to " + at.host + ":" + std::to_string(at.port));
    }
    if (!options_.password.empty()) {
        RedisReply auth = runOn(c->ctx, {"AUTH", options_.password});
        if (auth.isNil() || auth.isError()) throw StoreUnavailable("redis: AUTH refused");
    }
    // Through Sentinel, a node is used only once it says it is the primary.
    if (!options_.sentinels.empty()) {
        RedisReply role = runOn(c->ctx, {"ROLE"});
        // A failed or refused ROLE gives empty text here and is rejected as well.
        if (role.textAt(0) != "master") {
            generation_.fetch_add(1);
            throw StoreUnavailable("redis: " + at.host + ":" + std::to_string(at.port) + " is not the primary");
        }
    }
    return c;
}

RedisLink::Lease RedisLink::lease() {
    return Lease(*this);
}

RedisLink::Shared& RedisLink::pick() {
    // The rotating start spreads requests when several connections are equally loaded.
    const std::size_t first = nextShared_.fetch_add(1) % shared_.size();
    Shared* best = nullptr;
    for (std::size_t i = 0; i < shared_.size(); ++i) {
        Shared& s = *shared_[(first + i) % shared_.size()];
        // Loads may change while they are compared; a stale choice only costs some waiting, not
        // correctness.
        if (!best || s.load.load() < best->load.load()) best = &s;
        if (best->load.load() == 0) break;
    }
    return *best;
}

// Queues the request and returns once it is answered. If A is out alone while B and C queue, A
// wakes B on its return, and B sends both B and C in one round trip.
void RedisLink::submit(Shared& shared, Pending& request) {
    std::unique_lock lock(shared.mutex);
    shared.load.fetch_add(1);
    shared.queue.push_back(&request);
    if (!shared.busy) {
        shared.busy = true;
        request.lead = true;
    }
    // Waits for either outcome: another leader answered this request, or it has been handed the
    // lead. The predicate also absorbs spurious wakeups.
    request.wake.wait(lock, [&] { return request.done || request.lead; });
    if (request.done) return;
    const std::vector<Pending*> batch(shared.queue.begin(), shared.queue.end());
    shared.queue.clear();
    // Unlocked during network work so that others can queue; `busy` stays set and keeps them off
    // the connection.
    lock.unlock();
    serve(shared, batch);
    lock.lock();
    shared.load.fetch_sub(static_cast<int>(batch.size()));
    for (Pending* p : batch) {
        // Done under the mutex: a woken thread cannot return and destroy its Pending before
        // notify_one has finished with it.
        p->done = true;
        p->wake.notify_one();
    }
    // Whoever queued meanwhile leads the next round trip; this request is answered.
    if (shared.queue.empty()) shared.busy = false;
    else {
        // `busy` stays true through the handover, so a newcomer cannot take the lead as well.
        shared.queue.front()->lead = true;
        shared.queue.front()->wake.notify_one();
    }
}

// Writes the commands of the whole batch first, then reads the replies in the same order, which is
// the only thing that matches a reply to its request. Faults are left in each Pending's `error`,
// not thrown, because the requests belong to other threads.
void RedisLink::serve(Shared& shared, const std::vector<Pending*>& batch) {
    // The requests from `first` on and every WAIT go unanswered; the connection is dropped.
    auto failFrom = [&](std::size_t first, const std::string& what) {
        // Requests before `first` have their replies and keep them; with `first` equal to
        // batch.size() only the WAITs fail. The connection must go, since replies left unread on
        // it would be taken for those of the next batch.
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (i >= first || batch[i]->confirm) batch[i]->error = what;
        shared.connection.reset();
        if (!options_.sentinels.empty() || primaryMoved(what)) generation_.fetch_add(1);
    };
    try {
        if (shared.connection && shared.connection->generation != generation_.load()) shared.connection.reset();
        if (!shared.connection) {
            try {
                shared.connection = connect();
            } catch (const StoreUnavailable& e) {
                for (Pending* p : batch) p->error = e.what();
                return;
            }
            // A new number tells a later WAIT that its writes went over an earlier connection.
            ++shared.serial;
        }
        redisContext* ctx = shared.connection->ctx;
        // WAIT confirms every write sent before it on this connection: one for the batch, last.
        bool confirm = false;
        for (Pending* p : batch) {
            // Writes sent on connection 3 cannot be confirmed on connection 4: the serial becomes
            // 0, which confirmWrite reports as a lost connection.
            p->serial = p->confirm && p->serial != shared.serial ? 0 : shared.serial;
            if (p->confirm) {
                confirm = confirm || p->serial != 0;
                continue;
            }
            for (const Command& command : *p->commands) {
                std::vector<const char*> argv;
                std::vector<size_t> lengths;
                for (const std::string& part : command) {
                    argv.push_back(part.data());
                    lengths.push_back(part.size());
                }
                // This only fills hiredis's output buffer; the first redisGetReply sends it.
                if (redisAppendCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
                    return failFrom(0, std::string("redis: ") + ctx->errstr);
            }
        }
        if (confirm) {
            const std::string replicas = std::to_string(options_.waitReplicas);
            const std::string timeout = std::to_string(options_.waitTimeout.count());
            if (redisAppendCommand(ctx, "WAIT %s %s", replicas.c_str(), timeout.c_str()) != REDIS_OK)
                return failFrom(0, std::string("redis: ") + ctx->errstr);
        }
        std::string moved;  // a reply that says this is not the primary
        for (std::size_t i = 0; i < batch.size(); ++i) {
            Pending& p = *batch[i];
            if (p.confirm) continue;
            p.replies.reserve(p.commands->size());
            for (std::size_t k = 0; k < p.commands->size(); ++k) {
                void* reply = nullptr;
                if (redisGetReply(ctx, &reply) != REDIS_OK || !reply)
                    return failFrom(i, std::string("redis: ") + (ctx->err ? ctx->errstr : "no reply"));
                p.replies.emplace_back(static_cast<redisReply*>(reply));
                // Reading goes on after such an error, so that the other requests in the batch
                // still get their own replies.
                if (p.replies.back().isError() && primaryMoved(p.replies.back().text())) {
                    moved = p.replies.back().text();
                    p.error = "redis: " + moved;
                }
            }
        }
        if (confirm) {
            void* reply = nullptr;
            if (redisGetReply(ctx, &reply) != REDIS_OK || !reply)
                return failFrom(batch.size(), std::string("redis: ") + (ctx->err ? ctx->errstr : "no reply"));
            const RedisReply waited(static_cast<redisReply*>(reply));
            for (Pending* p : batch)
                if (p->confirm) p->confirmed = waited.isError() ? 0 : waited.integer();
        }
        // Only now, with the replies handed out, is the connection dropped; the WAITs fail, as
        // their writes went to a node that is no longer the primary.
        if (!moved.empty()) failFrom(batch.size(), moved);
    } catch (const std::exception& e) {
        // An exception escaping here would leave submit before it wakes the followers, so it
        // becomes an error for the whole batch.
        failFrom(0, std::string("redis: ") + e.what());
    }
}

// Hands out an idle connection, opens one below the limit, or waits up to the timeout. open_
// counts idle, leased and still connecting ones together.
RedisLink::Lease RedisLink::exclusiveLease() {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + options_.timeout;
    for (;;) {
        while (!idle_.empty()) {
            std::unique_ptr<Connection> c = std::move(idle_.back());
            idle_.pop_back();
            if (c->generation == generation_.load()) return Lease(*this, std::move(c));
            --open_;  // from before the primary moved
        }
        if (open_ < options_.connections) {
            // Counted before unlocking, so parallel callers cannot pass the limit while this one
            // connects.
            ++open_;
            lock.unlock();
            try {
                return Lease(*this, connect());
            } catch (...) {
                lock.lock();
                // Returns the slot and wakes a waiter, who may now open a connection of its own.
                --open_;
                free_.notify_one();
                throw;
            }
        }
        // A timeout alone is no failure: if a connection or a slot turned up at the last moment,
        // the loop goes round again.
        if (free_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
            open_ >= options_.connections)
            throw StoreUnavailable("redis: no free connection in time");
    }
}

void RedisLink::giveBack(std::unique_ptr<Connection> c, bool broken) {
    {
        std::lock_guard lock(mutex_);
        // A broken or stale connection is not pooled; it closes when `c` is destroyed and its slot
        // becomes free.
        if (broken || c->generation != generation_.load()) --open_;
        else idle_.push_back(std::move(c));
    }
    // Either an idle connection or a free slot has appeared, so one waiter can go on in both
    // cases.
    free_.notify_one();
}

RedisLink::Lease::Lease(RedisLink& link, std::unique_ptr<Connection> c) : link_(&link), c_(std::move(c)) {}
RedisLink::Lease::Lease(RedisLink& link) : link_(&link) {}
// The moved-from lease has a null c_, so its destructor gives nothing back.
RedisLink::Lease::Lease(Lease&& other) noexcept
    : link_(other.link_), c_(std::move(other.c_)), shared_(other.shared_), serial_(other.serial_), broken_(other.broken_) {}
RedisLink::Lease::~Lease() {
    if (c_) link_->giveBack(std::move(c_), broken_);
}

// Always throws. broken_ makes the destructor discard the connection, which may still hold unread
// replies.
void RedisLink::Lease::fail(const std::string& what) {
    broken_ = true;
    if (!link_->options_.sentinels.empty() || primaryMoved(what)) link_->generation_.fetch_add(1);
    throw StoreUnavailable("redis: " + what);
}

RedisReply RedisLink::Lease::run(const Command& command) {
    std::vector<RedisReply> replies = pipeline({command});
    return std::move(replies.front());
}

// Returns one reply per command, in order. Ordinary error replies stay in the result for the
// caller to check; transport faults and signs of a moved primary throw.
std::vector<RedisReply> RedisLink::Lease::pipeline(const std::vector<Command>& commands) {
    if (!c_) {
        Pending request;
        request.commands = &commands;
        // Each call picks afresh, and shared_ and serial_ keep only the latest, which is the one
        // confirmWrite asks about.
        shared_ = &link_->pick();
        link_->submit(*shared_, request);
        if (!request.error.empty()) throw StoreUnavailable(request.error);
        serial_ = request.serial;
        return std::move(request.replies);
    }
    for (const Command& command : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& part : command) {
            argv.push_back(part.data());
            lengths.push_back(part.size());
        }
        if (redisAppendCommandArgv(c_->ctx, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
            fail(c_->ctx->errstr);
    }
    std::vector<RedisReply> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* reply = nullptr;
        if (redisGetReply(c_->ctx, &reply) != REDIS_OK || !reply)
            fail(c_->ctx->err ? c_->ctx->errstr : "no reply");
        replies.emplace_back(static_cast<redisReply*>(reply));
        if (replies.back().isError() && primaryMoved(replies.back().text())) fail(replies.back().text());
    }
    return replies;
}

// Confirms data that this lease did not write. WAIT covers the connection's own writes, so a small
// one is made first; replicas apply the stream in order, and those that have it also have what
// came before.
void RedisLink::Lease::confirmExisting() {
    if (link_->options_.waitReplicas <= 0) return;
    (void)run({"INCR", "pfs:confirmations"});
    confirmWrite();
}

void RedisLink::Lease::confirmWrite() {
    const auto& o = link_->options_;
    if (o.waitReplicas <= 0) return;
    if (!c_) {
        if (!shared_) throw StoreUnavailable("redis: no write to confirm");
        Pending request;
        request.confirm = true;
        // Names the connection that carried the writes, for serve to compare with the one in use.
        request.serial = serial_;
        link_->submit(*shared_, request);
        if (!request.error.empty()) throw StoreUnavailable(request.error);
        // The connection that carried the writes is gone: whether they reached a replica is unknown.
        if (request.serial == 0) throw StoreUnavailable("redis: connection lost before the write was confirmed");
        // With 2 replicas asked for and 1 confirmed this throws, though the primary may already
        // hold the write: the exception means unconfirmed, not undone.
        if (request.confirmed < o.waitReplicas) {
            link_->generation_.fetch_add(1);  // a lost replica often means a failover under way
            throw StoreUnavailable("redis: write not confirmed by " + std::to_string(o.waitReplicas) + " replica(s)");
        }
        return;
    }
    // Runs on the lease's own connection, the one that carried its writes.
    RedisReply reply = run({"WAIT", std::to_string(o.waitReplicas), std::to_string(o.waitTimeout.count())});
    // An error reply reads as 0 and so counts as unconfirmed.
    if (reply.integer() < o.waitReplicas) {
        broken_ = true;
        link_->generation_.fetch_add(1);  // a lost replica often means a failover under way
        throw StoreUnavailable("redis: write not confirmed by " + std::to_string(o.waitReplicas) + " replica(s)");
    }
}

}  // namespace pfs
