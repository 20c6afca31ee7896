#pragma once
// The embedded store: one SQLite file in write-ahead-log mode with full syncs,
// so an acknowledged write survives a crash of the server or the machine.
//
// Every write goes to one writer thread that commits whatever is waiting in a
// single transaction (group commit): one sync serves many requests, which is
// what lets a full-sync store take thousands of posts a second. The sync runs
// on a thread of its own, so the writer runs the next batch meanwhile; a
// request is answered only once the log holding its batch is synced. (A
// reader may see a batch in the moment before its sync ends, as a Redis client
// may see a write before its append-only file is synced.) Each request
// runs in a savepoint of its own, so one that fails rolls back alone. Reads
// use a small pool of read-only connections beside it.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <unordered_map>
#include <vector>

#include "store.h"

namespace platform::sqlite {
class Database;
class Statement;
}  // namespace platform::sqlite

namespace pfs {

class SqliteStore final : public Store {
public:
    struct Options {
        std::filesystem::path file;
        int readers = 8;
        // A batch takes what waits, up to this; one sync then serves them all.
        int maxBatch = 8192;
    };
    // Throws StoreUnavailable when the file cannot be opened or set up.
    explicit SqliteStore(Options options);
    ~SqliteStore() override;

    std::string engine() const override { return "sqlite"; }
    void ping() override;

    void putChallenge(const std::string& challenge, const std::string& keyHex, std::int64_t expiresAt) override;
    std::optional<std::string> takeChallenge(const std::string& challenge, std::int64_t now) override;
    std::optional<std::int64_t> playerForKey(const std::string& keyHex) override;
    Created createPlayer(const std::string& keyHex, const std::string& name, const std::string& recoveryHash,
                         std::int64_t now) override;
    bool addKey(std::int64_t player, const std::string& keyHex, std::int64_t now) override;
    void putLinkCode(std::int64_t player, const std::string& codeHash, std::int64_t expiresAt) override;
    std::optional<std::int64_t> takeLinkCode(const std::string& codeHash, std::int64_t now) override;
    void setRecoveryCode(std::int64_t player, const std::string& codeHash) override;
    std::optional<std::int64_t> takeRecoveryCode(const std::string& codeHash) override;
    void putToken(std::int64_t player, const std::string& tokenHash, std::int64_t expiresAt) override;
    TokenState checkToken(std::int64_t player, const std::string& tokenHash, std::int64_t now) override;
    void dropToken(std::int64_t player, const std::string& tokenHash) override;

    std::optional<Player> player(std::int64_t id) override;
    void setName(std::int64_t id, const std::string& name) override;

    PostOutcome postScore(const PostRequest& post) override;
    BoardPage top(const std::string& board, const PeriodSpan& span, std::int64_t offset, std::int64_t limit) override;
    std::optional<BoardRow> row(const std::string& board, const PeriodSpan& span, std::int64_t player) override;
    BoardPage around(const std::string& board, const PeriodSpan& span, std::int64_t player,
                     std::int64_t count) override;

    Unlock unlock(std::int64_t player, const std::string& id, std::int64_t now) override;
    std::vector<Achievement> achievements(std::int64_t player) override;

    SaveWrite putSave(std::int64_t player, std::int64_t expectedVersion, const std::string& body,
                      std::int64_t now) override;
    std::optional<SaveVersion> save(std::int64_t player, std::int64_t version) override;
    std::vector<SaveMeta> saveVersions(std::int64_t player) override;

    // One connection and its prepared statements.
    struct Connection;

private:
    struct Job {
        explicit Job(const std::function<void(Connection&)>& f) : run(f) {}
        const std::function<void(Connection&)>& run;
        std::exception_ptr error;
        // Released once the job's batch is committed: it wakes this job's
        // thread alone, not every thread waiting for a later batch.
        std::binary_semaphore committed{0};
        // The jobs of the same batch this job's thread wakes in turn once it is
        // woken, so that the writer wakes one thread per batch and goes on to
        // the next batch while the rest wake each other (a tree: few hops).
        Job* wakes[2] = {nullptr, nullptr};
        void wakeAfterCommit() {
            for (Job* j : wakes)
                if (j) j->committed.release();
        }
    };

    // Runs f in the writer's next transaction and returns once it is committed (synced).
    void write(const std::function<void(Connection&)>& f);
    void read(const std::function<void(Connection&)>& f);
    void writerLoop();
    void housekeeping(Connection& c);
    void checkpointLoop();
    void checkpoint(Connection& c);
    void syncLoop();

    Options options_;
    std::unique_ptr<Connection> writer_;
    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<Job*> jobs_;
    bool stopping_ = false;
    std::thread writerThread_;
    // Copies the log into the database file beside the writer, so that batches
    // do not wait for it (each commit syncs the log itself either way).
    std::unique_ptr<Connection> checkpointer_;
    std::condition_variable checkpointWake_;
    // Batches the writer has finished (under jobsMutex_): each wakes the checkpointer.
    std::uint64_t batchesDone_ = 0;
    std::thread checkpointThread_;
    std::mutex checkpointMutex_;
    // Pages in the log, as the last checkpoint found them.
    std::atomic<std::int64_t> walPages_ = 0;
    int walFd_ = -1;  // the log, for the sync thread
    std::mutex syncMutex_;
    std::condition_variable syncReady_;
    // Batches committed but not yet synced, in commit order (under syncMutex_).
    std::vector<std::vector<Job*>> unsynced_;
    bool syncStopping_ = false;
    std::atomic<bool> syncFailed_ = false;
    std::thread syncThread_;
    std::int64_t lastHousekeeping_ = 0;

    std::mutex readersMutex_;
    std::condition_variable readerFree_;
    std::vector<std::unique_ptr<Connection>> readers_;
};

}  // namespace pfs
