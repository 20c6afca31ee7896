#include "sqlite_store.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

#include "platform/sqlite_database.h"

namespace pfs {

using platform::sqlite::Statement;

struct SqliteStore::Connection {
    platform::sqlite::Database db;
    std::unordered_map<const char*, Statement> statements;

    ~Connection() {
        statements.clear();
        db.close();
    }
    // Prepared once per connection; the SQL texts are literals, so their addresses name them.
    Statement& st(const char* sql) {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            std::optional<platform::sqlite::Error> error;
            auto prepared = db.prepare(sql, error);
            if (!prepared) throw StoreUnavailable("sqlite: " + (error ? error->message : std::string("prepare")));
            it = statements.emplace(sql, std::move(*prepared)).first;
        }
        return it->second;
    }
    void exec(const char* sql) {
        if (auto error = db.execute(sql)) throw StoreUnavailable("sqlite: " + error->message);
    }
};

namespace {

using Connection = SqliteStore::Connection;

// Steps once; a failed step is a store fault, never a silent "no row".
bool next(Statement& s) {
    const bool row = s.step();
    if (!row && s.error()) throw StoreUnavailable("sqlite: " + s.error()->message);
    return row;
}
void run(Statement& s) {
    while (next(s)) {
    }
}

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
    created_at INTEGER NOT NULL, flagged INTEGER NOT NULL DEFAULT 0, recovery_hash TEXT);
CREATE UNIQUE INDEX IF NOT EXISTS players_recovery ON players(recovery_hash);
CREATE TABLE IF NOT EXISTS player_keys(public_key TEXT PRIMARY KEY, player INTEGER NOT NULL,
    added_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS player_keys_player ON player_keys(player);
CREATE TABLE IF NOT EXISTS challenges(challenge TEXT PRIMARY KEY, public_key TEXT NOT NULL,
    expires_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS link_codes(code_hash TEXT PRIMARY KEY, player INTEGER NOT NULL,
    expires_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS link_codes_player ON link_codes(player);
CREATE TABLE IF NOT EXISTS tokens(token_hash TEXT PRIMARY KEY, player INTEGER NOT NULL,
    expires_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS score_state(player INTEGER, board TEXT, last INTEGER NOT NULL,
    last_at INTEGER NOT NULL, posts INTEGER NOT NULL, PRIMARY KEY(player, board)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS board_rows(board TEXT, period TEXT, player INTEGER, score INTEGER NOT NULL,
    rank_key INTEGER NOT NULL, posted_at INTEGER NOT NULL, PRIMARY KEY(board, period, player)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS board_rank ON board_rows(board, period, rank_key DESC, player);
CREATE TABLE IF NOT EXISTS board_counts(board TEXT, period TEXT, level INTEGER, bucket INTEGER, n INTEGER NOT NULL,
    PRIMARY KEY(board, period, level, bucket)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS board_periods(board TEXT, period TEXT, ends_at INTEGER NOT NULL,
    PRIMARY KEY(board, period)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS idempotency(player INTEGER, key TEXT, request_hash TEXT NOT NULL,
    answer TEXT NOT NULL, expires_at INTEGER NOT NULL, PRIMARY KEY(player, key)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idempotency_expiry ON idempotency(expires_at);
CREATE TABLE IF NOT EXISTS achievements(player INTEGER, id TEXT, unlocked_at INTEGER NOT NULL,
    PRIMARY KEY(player, id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS saves(player INTEGER, version INTEGER, written_at INTEGER NOT NULL,
    body TEXT NOT NULL, PRIMARY KEY(player, version)) WITHOUT ROWID;
)sql";

constexpr const char* kSyncFailed = "sqlite: the log could not be synced; restart the server";

constexpr std::int64_t kIdempotencySeconds = 24 * 3600;
// Past periods stay a day after they end, then their rows go.
constexpr std::int64_t kPeriodRetentionSeconds = 24 * 3600;
constexpr std::int64_t kExpiredTokenSeconds = 7 * 24 * 3600;

std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

enum class Role { writer, reader, checkpointer };

// The log starts again from its beginning only once a checkpoint has copied
// all of it and the writer begins its next transaction. The checkpointer beside
// the writer never gets there under load: the writer starts its next batch as
// soon as it has committed the last. So past this many pages (128 MiB) the
// writer, between two batches, checkpoints the rest itself (little, as the
// checkpointer has copied most of it), and the log restarts. A bounded log
// keeps its blocks allocated and cached, so commits overwrite them instead of
// growing the file (a longer sync) and the writer never has to copy a huge log
// in one go. Fewer restarts cost the writer fewer pauses.
constexpr std::int64_t kWriterCheckpointPages = 32768;
// The checkpointer beside the writer: how often it runs while the log is
// short, and past which log size it runs after every batch instead.
constexpr std::chrono::milliseconds kCheckpointInterval{100};
constexpr std::int64_t kCheckpointEachBatchPages = kWriterCheckpointPages * 3 / 4;

std::unique_ptr<Connection> openConnection(const std::filesystem::path& file, Role role) {
    auto c = std::make_unique<Connection>();
    if (auto error = c->db.open(file)) throw StoreUnavailable("sqlite: cannot open " + file.string() + ": " + error->message);
    c->exec("PRAGMA busy_timeout=10000");
    // Reads through a shared mapping of the file instead of a copy per
    // connection (SQLite maps read-only: writes still go through its journal).
    c->exec("PRAGMA mmap_size=1073741824");
    if (role == Role::writer) {
        c->exec("PRAGMA journal_mode=WAL");
        // A commit writes the log without syncing it: the sync thread syncs it
        // before any write of the batch is acknowledged, while this connection
        // already runs the next batch (SQLite still syncs the log's header when
        // the log starts over, and the log and file around each checkpoint).
        c->exec("PRAGMA synchronous=NORMAL");
        // The writer checkpoints when it chooses to (see checkpoint()), never
        // inside a commit.
        c->exec("PRAGMA wal_autocheckpoint=0");
        // Once checkpointed, a log grown under a burst is cut back to this.
        c->exec("PRAGMA journal_size_limit=201326592");
        c->exec("PRAGMA cache_size=-65536");
        // Each request runs in a savepoint: its undo pages stay in memory
        // instead of going through a temporary file on every write.
        c->exec("PRAGMA temp_store=MEMORY");
        c->exec(kSchema);
    } else if (role == Role::reader) {
        c->exec("PRAGMA query_only=1");
    } else {
        c->exec("PRAGMA synchronous=FULL");
    }
    return c;
}

BoardRow readRow(Statement& s, int first) {
    BoardRow r;
    r.player = s.integer(first);
    r.name = s.text(first + 1);
    r.score = s.integer(first + 2);
    r.postedAt = s.integer(first + 3);
    r.flagged = s.integer(first + 4) != 0;
    return r;
}

// A rank counts the players above: counting index entries one by one costs
// as many steps as there are players above, so rows are also counted per
// bucket of scores, at three levels of fineness. A level's bucket is named by
// the score's top bit and the next 4, 10 or 16 bits (scores below 2^4, 2^10,
// 2^16 are buckets of their own), so the names run in score order and each
// bucket holds 64 of the next level's. A rank is then the coarse buckets above
// (at most 960), the finer buckets above within its coarser one (at most 64
// each), and the rows above within its finest bucket: a few steps whatever the
// number of players and however closely their scores crowd together.
constexpr int kLevelBits[] = {4, 10, 16};
constexpr int kLevels = 3;

std::int64_t bucketAt(int level, std::int64_t key) {
    const int bits = kLevelBits[level];
    if (key < (std::int64_t{1} << bits)) return std::max<std::int64_t>(key, 0);
    const int top = 63 - std::countl_zero(static_cast<std::uint64_t>(key));
    return (static_cast<std::int64_t>(top - bits + 1) << bits) | ((key >> (top - bits)) & ((std::int64_t{1} << bits) - 1));
}

// The largest key in the level's bucket of key.
std::int64_t bucketTopAt(int level, std::int64_t key) {
    const int bits = kLevelBits[level];
    if (key < (std::int64_t{1} << bits)) return key;
    const int top = 63 - std::countl_zero(static_cast<std::uint64_t>(key));
    return key | ((std::int64_t{1} << (top - bits)) - 1);
}

// Counts a new row at key: one statement for all levels.
void countIn(Connection& c, const std::string& board, const std::string& period, std::int64_t key) {
    auto& s = c.st("INSERT INTO board_counts(board, period, level, bucket, n) VALUES"
                   "(?1, ?2, 0, ?3, 1), (?1, ?2, 1, ?4, 1), (?1, ?2, 2, ?5, 1) "
                   "ON CONFLICT DO UPDATE SET n=n+excluded.n");
    s.bind(1, board).bind(2, period);
    for (int level = 0; level < kLevels; ++level) s.bind(3 + level, bucketAt(level, key));
    run(s);
}

// Counts a row moved up from `from` to key, in one statement. Only the levels
// from the first one whose bucket differs change (buckets nest, so every finer
// one differs too); a move within the finest bucket changes no count at all.
void countMove(Connection& c, const std::string& board, const std::string& period, std::int64_t from,
               std::int64_t key) {
    // Indexed by the first level that changes; parameters 3-5 are the new
    // buckets per level, 6-8 the old ones.
    static constexpr const char* kMoves[kLevels] = {
        "INSERT INTO board_counts(board, period, level, bucket, n) VALUES"
        "(?1, ?2, 0, ?3, 1), (?1, ?2, 1, ?4, 1), (?1, ?2, 2, ?5, 1), "
        "(?1, ?2, 0, ?6, -1), (?1, ?2, 1, ?7, -1), (?1, ?2, 2, ?8, -1) "
        "ON CONFLICT DO UPDATE SET n=n+excluded.n",
        "INSERT INTO board_counts(board, period, level, bucket, n) VALUES"
        "(?1, ?2, 1, ?4, 1), (?1, ?2, 2, ?5, 1), (?1, ?2, 1, ?7, -1), (?1, ?2, 2, ?8, -1) "
        "ON CONFLICT DO UPDATE SET n=n+excluded.n",
        "INSERT INTO board_counts(board, period, level, bucket, n) VALUES"
        "(?1, ?2, 2, ?5, 1), (?1, ?2, 2, ?8, -1) "
        "ON CONFLICT DO UPDATE SET n=n+excluded.n",
    };
    int first = 0;
    while (first < kLevels && bucketAt(first, key) == bucketAt(first, from)) ++first;
    if (first == kLevels) return;
    auto& s = c.st(kMoves[first]);
    s.bind(1, board).bind(2, period);
    for (int level = 0; level < kLevels; ++level)
        s.bind(3 + level, bucketAt(level, key)).bind(6 + level, bucketAt(level, from));
    run(s);
}

std::int64_t countAbove(Connection& c, const std::string& board, const std::string& period, std::int64_t key) {
    auto& s = c.st(
        "SELECT (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE board=?1 AND period=?2 AND level=0 AND bucket>?3)"
        " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE board=?1 AND period=?2 AND level=1 AND bucket>?4 AND bucket<=?5)"
        " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE board=?1 AND period=?2 AND level=2 AND bucket>?6 AND bucket<=?7)"
        " + (SELECT COUNT(*) FROM board_rows WHERE board=?1 AND period=?2 AND rank_key>?8 AND rank_key<=?9)");
    s.bind(1, board).bind(2, period).bind(3, bucketAt(0, key));
    for (int level = 1; level < kLevels; ++level)
        s.bind(2 + 2 * level, bucketAt(level, key)).bind(3 + 2 * level, bucketAt(level, bucketTopAt(level - 1, key)));
    s.bind(8, key).bind(9, bucketTopAt(kLevels - 1, key));
    next(s);
    const std::int64_t n = s.integer(0);
    run(s);
    return n;
}

// A file made before the three levels (its counts were one level, in
// board_buckets): count its rows once.
void countLevels(Connection& c) {
    auto& old = c.st("SELECT EXISTS(SELECT 1 FROM sqlite_schema WHERE name='board_buckets')");
    next(old);
    const bool before = old.integer(0) != 0;
    run(old);
    if (!before) return;
    c.exec("BEGIN IMMEDIATE");
    try {
        c.exec("DELETE FROM board_counts");
        auto& rows = c.st("SELECT board, period, rank_key FROM board_rows");
        std::vector<std::tuple<std::string, std::string, std::int64_t>> all;
        while (next(rows)) all.emplace_back(rows.text(0), rows.text(1), rows.integer(2));
        for (const auto& [board, period, key] : all) countIn(c, board, period, key);
        c.exec("DROP TABLE board_buckets");
        c.exec("COMMIT");
    } catch (...) {
        (void)c.db.execute("ROLLBACK");
        throw;
    }
}

std::int64_t playersIn(Connection& c, const std::string& board, const std::string& period) {
    auto& s = c.st("SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE board=?1 AND period=?2 AND level=0");
    s.bind(1, board).bind(2, period);
    next(s);
    const std::int64_t n = s.integer(0);
    run(s);
    return n;
}

// Rows in board order from position `offset` (0 is the top).
std::vector<BoardRow> rowsFrom(Connection& c, const std::string& board, const std::string& period,
                               std::int64_t offset, std::int64_t limit) {
    auto& s = c.st(
        "SELECT b.player, p.name, b.score, b.posted_at, p.flagged FROM board_rows b "
        "JOIN players p ON p.id=b.player WHERE b.board=?1 AND b.period=?2 "
        "ORDER BY b.rank_key DESC, b.player ASC LIMIT ?3 OFFSET ?4");
    s.bind(1, board).bind(2, period).bind(3, limit).bind(4, offset);
    std::vector<BoardRow> rows;
    while (next(s)) rows.push_back(readRow(s, 0));
    // Equal scores share a rank: only the first of a run of equals needs a count.
    std::int64_t lastKey = -1, lastRank = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int64_t key = rankKey(rows[i].score);
        if (i > 0 && key == lastKey) {
            rows[i].rank = lastRank;
        } else {
            lastRank = rows[i].rank = 1 + countAbove(c, board, period, key);
            lastKey = key;
        }
    }
    return rows;
}

}  // namespace

SqliteStore::SqliteStore(Options options) : options_(std::move(options)) {
    if (options_.file.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(options_.file.parent_path(), ignored);
    }
    writer_ = openConnection(options_.file, Role::writer);
    countLevels(*writer_);
    for (int i = 0; i < std::max(1, options_.readers); ++i) readers_.push_back(openConnection(options_.file, Role::reader));
    checkpointer_ = openConnection(options_.file, Role::checkpointer);
    // The log exists once the writer has read or written the file; syncing
    // any descriptor of it syncs what every descriptor wrote.
    const std::string wal = options_.file.string() + "-wal";
    walFd_ = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
    if (walFd_ < 0) throw StoreUnavailable("sqlite: cannot open the log " + wal + ": " + std::strerror(errno));
    // A log just made must also be found after a power cut: sync its folder.
    const std::string folder = options_.file.has_parent_path() ? options_.file.parent_path().string() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    writerThread_ = std::thread([this] { writerLoop(); });
    syncThread_ = std::thread([this] { syncLoop(); });
    checkpointThread_ = std::thread([this] { checkpointLoop(); });
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(jobsMutex_);
        stopping_ = true;
    }
    jobsReady_.notify_all();
    checkpointWake_.notify_all();
    writerThread_.join();
    {
        std::lock_guard lock(syncMutex_);
        syncStopping_ = true;
    }
    syncReady_.notify_all();
    syncThread_.join();
    checkpointThread_.join();
    if (walFd_ >= 0) ::close(walFd_);
}

void SqliteStore::write(const std::function<void(Connection&)>& f) {
    Job job(f);
    {
        std::lock_guard lock(jobsMutex_);
        if (stopping_) throw StoreUnavailable("sqlite: store is closing");
        jobs_.push_back(&job);
    }
    jobsReady_.notify_one();
    job.committed.acquire();
    job.wakeAfterCommit();
    if (job.error) std::rethrow_exception(job.error);
}

void SqliteStore::writerLoop() {
    std::vector<Job*> batch;
    for (;;) {
        {
            std::unique_lock lock(jobsMutex_);
            jobsReady_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty() && stopping_) return;
            while (!jobs_.empty() && batch.size() < static_cast<std::size_t>(options_.maxBatch)) {
                batch.push_back(jobs_.front());
                jobs_.pop_front();
            }
        }
        std::exception_ptr batchError;
        try {
            if (syncFailed_) throw StoreUnavailable(kSyncFailed);
            run(writer_->st("BEGIN IMMEDIATE"));
            for (Job* job : batch) {
                run(writer_->st("SAVEPOINT job"));
                try {
                    job->run(*writer_);
                    run(writer_->st("RELEASE job"));
                } catch (...) {
                    job->error = std::current_exception();
                    run(writer_->st("ROLLBACK TO job"));
                    run(writer_->st("RELEASE job"));
                }
            }
            housekeeping(*writer_);
            run(writer_->st("COMMIT"));
        } catch (...) {
            batchError = std::current_exception();
            (void)writer_->db.execute("ROLLBACK");
        }
        // A job's thread may return (and its Job go) as soon as it is released,
        // so every job's errors and wakes are set before the first release.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (batchError) batch[i]->error = batchError;
            for (std::size_t k = 0; k < 2; ++k) {
                const std::size_t child = 2 * i + 1 + k;
                batch[i]->wakes[k] = child < batch.size() ? batch[child] : nullptr;
            }
        }
        {
            std::lock_guard lock(syncMutex_);
            unsynced_.push_back(std::move(batch));
        }
        syncReady_.notify_one();
        batch.clear();
        if (walPages_ > kWriterCheckpointPages) checkpoint(*writer_);
        {
            std::lock_guard lock(jobsMutex_);
            ++batchesDone_;
        }
        checkpointWake_.notify_one();
    }
}

// One sync of the log serves every batch committed since the last one; only
// then are their jobs woken. A failed sync fails them, and every write after
// it: what the kernel could not write may be gone while the file looks whole,
// so only a restart (which reads the log back) can tell what was kept.
void SqliteStore::syncLoop() {
    std::vector<std::vector<Job*>> taken;
    for (;;) {
        {
            std::unique_lock lock(syncMutex_);
            syncReady_.wait(lock, [&] { return syncStopping_ || !unsynced_.empty(); });
            if (unsynced_.empty() && syncStopping_) return;
            taken.swap(unsynced_);
        }
        const int error = ::fdatasync(walFd_) == 0 ? 0 : errno;
        if (error) syncFailed_ = true;
        for (auto& b : taken) {
            if (error) {
                const auto failed =
                    std::make_exception_ptr(StoreUnavailable(std::string("sqlite: cannot sync the log: ") + std::strerror(error)));
                for (Job* j : b) j->error = failed;
            }
            b.front()->committed.release();
        }
        taken.clear();
    }
}

// A passive checkpoint copies what the log holds into the file without
// blocking the writer or the readers; what a reader still needs stays in the
// log for the next one. Each checkpoint syncs the log and the file, and those
// syncs compete with the sync thread's, so while the log is short it runs on a
// timer, and a page the batches wrote many times in between is copied once.
// Past three quarters of the writer's limit it runs after every batch, to have
// copied nearly all of the log by the time the writer restarts it: the writer
// then has little left to copy itself, and no request waits on a long copy.
void SqliteStore::checkpointLoop() {
    std::unique_lock lock(jobsMutex_);
    std::uint64_t copied = 0;
    while (!stopping_) {
        checkpointWake_.wait_for(lock, kCheckpointInterval, [&] {
            return stopping_ || (batchesDone_ != copied && walPages_ > kCheckpointEachBatchPages);
        });
        if (stopping_) break;
        if (batchesDone_ == copied) continue;  // nothing written since the last one
        copied = batchesDone_;
        lock.unlock();
        checkpoint(*checkpointer_);
        lock.lock();
    }
}

// One checkpoint at a time: a second would give up at once. Neither blocks
// the readers; a failed one leaves its pages for the next.
void SqliteStore::checkpoint(Connection& c) {
    std::lock_guard one(checkpointMutex_);
    try {
        auto& s = c.st("PRAGMA wal_checkpoint(PASSIVE)");
        if (s.step() && s.integer(1) >= 0) walPages_ = s.integer(1);
        (void)s.run();
    } catch (const StoreUnavailable&) {
    }
}

// Expired challenges, codes, tokens, idempotency keys and the rows of periods
// long over; at most once a minute, inside a batch's transaction.
void SqliteStore::housekeeping(Connection& c) {
    const std::int64_t now = unixNow();
    if (now - lastHousekeeping_ < 60) return;
    lastHousekeeping_ = now;
    for (const char* sql : {"DELETE FROM challenges WHERE expires_at<=?1", "DELETE FROM link_codes WHERE expires_at<=?1",
                            "DELETE FROM idempotency WHERE expires_at<=?1"}) {
        auto& s = c.st(sql);
        s.bind(1, now);
        run(s);
    }
    // An expired token stays a week longer, so that it is reported as expired.
    auto& tokens = c.st("DELETE FROM tokens WHERE expires_at<=?1");
    tokens.bind(1, now - kExpiredTokenSeconds);
    run(tokens);
    std::vector<std::pair<std::string, std::string>> over;
    {
        auto& s = c.st("SELECT board, period FROM board_periods WHERE ends_at<=?1");
        s.bind(1, now - kPeriodRetentionSeconds);
        while (next(s)) over.emplace_back(s.text(0), s.text(1));
    }
    for (const auto& [board, period] : over) {
        for (const char* sql : {"DELETE FROM board_rows WHERE board=?1 AND period=?2",
                                "DELETE FROM board_counts WHERE board=?1 AND period=?2"}) {
            auto& rows = c.st(sql);
            rows.bind(1, board).bind(2, period);
            run(rows);
        }
        auto& p = c.st("DELETE FROM board_periods WHERE board=?1 AND period=?2");
        p.bind(1, board).bind(2, period);
        run(p);
    }
}

void SqliteStore::read(const std::function<void(Connection&)>& f) {
    std::unique_ptr<Connection> c;
    {
        std::unique_lock lock(readersMutex_);
        readerFree_.wait(lock, [&] { return !readers_.empty(); });
        c = std::move(readers_.back());
        readers_.pop_back();
    }
    struct Return {
        SqliteStore* store;
        std::unique_ptr<Connection>& c;
        ~Return() {
            {
                std::lock_guard lock(store->readersMutex_);
                store->readers_.push_back(std::move(c));
            }
            store->readerFree_.notify_one();
        }
    } giveBack{this, c};
    // A statement left mid-way would hold a read snapshot: finish them all.
    try {
        f(*c);
    } catch (...) {
        for (auto& [sql, s] : c->statements) (void)s.run();
        throw;
    }
}

void SqliteStore::ping() {
    if (syncFailed_) throw StoreUnavailable(kSyncFailed);
    read([](Connection& c) {
        auto& s = c.st("SELECT 1");
        run(s);
    });
}

void SqliteStore::putChallenge(const std::string& challenge, const std::string& keyHex, std::int64_t expiresAt) {
    write([&](Connection& c) {
        auto& s = c.st("INSERT OR REPLACE INTO challenges(challenge, public_key, expires_at) VALUES(?1, ?2, ?3)");
        s.bind(1, challenge).bind(2, keyHex).bind(3, expiresAt);
        run(s);
    });
}

std::optional<std::string> SqliteStore::takeChallenge(const std::string& challenge, std::int64_t now) {
    std::optional<std::string> key;
    write([&](Connection& c) {
        auto& s = c.st("DELETE FROM challenges WHERE challenge=?1 RETURNING public_key, expires_at");
        s.bind(1, challenge);
        if (next(s) && s.integer(1) > now) key = s.text(0);
        run(s);
    });
    return key;
}

std::optional<std::int64_t> SqliteStore::playerForKey(const std::string& keyHex) {
    std::optional<std::int64_t> player;
    read([&](Connection& c) {
        auto& s = c.st("SELECT player FROM player_keys WHERE public_key=?1");
        s.bind(1, keyHex);
        if (next(s)) player = s.integer(0);
        run(s);
    });
    return player;
}

Store::Created SqliteStore::createPlayer(const std::string& keyHex, const std::string& name,
                                         const std::string& recoveryHash, std::int64_t now) {
    Created created;
    write([&](Connection& c) {
        auto& existing = c.st("SELECT player FROM player_keys WHERE public_key=?1");
        existing.bind(1, keyHex);
        if (next(existing)) {
            created = {existing.integer(0), false};
            run(existing);
            return;
        }
        auto& insert = c.st("INSERT INTO players(name, created_at, recovery_hash) VALUES(?1, ?2, ?3) RETURNING id");
        insert.bind(1, name).bind(2, now).bind(3, recoveryHash);
        next(insert);
        created = {insert.integer(0), true};
        run(insert);
        auto& key = c.st("INSERT INTO player_keys(public_key, player, added_at) VALUES(?1, ?2, ?3)");
        key.bind(1, keyHex).bind(2, created.player).bind(3, now);
        run(key);
    });
    return created;
}

bool SqliteStore::addKey(std::int64_t player, const std::string& keyHex, std::int64_t now) {
    bool added = false;
    write([&](Connection& c) {
        auto& s = c.st(
            "INSERT INTO player_keys(public_key, player, added_at) VALUES(?1, ?2, ?3) "
            "ON CONFLICT DO NOTHING RETURNING player");
        s.bind(1, keyHex).bind(2, player).bind(3, now);
        added = next(s);
        run(s);
    });
    return added;
}

void SqliteStore::putLinkCode(std::int64_t player, const std::string& codeHash, std::int64_t expiresAt) {
    write([&](Connection& c) {
        auto& drop = c.st("DELETE FROM link_codes WHERE player=?1");
        drop.bind(1, player);
        run(drop);
        auto& s = c.st("INSERT OR REPLACE INTO link_codes(code_hash, player, expires_at) VALUES(?1, ?2, ?3)");
        s.bind(1, codeHash).bind(2, player).bind(3, expiresAt);
        run(s);
    });
}

std::optional<std::int64_t> SqliteStore::takeLinkCode(const std::string& codeHash, std::int64_t now) {
    std::optional<std::int64_t> player;
    write([&](Connection& c) {
        auto& s = c.st("DELETE FROM link_codes WHERE code_hash=?1 RETURNING player, expires_at");
        s.bind(1, codeHash);
        if (next(s) && s.integer(1) > now) player = s.integer(0);
        run(s);
    });
    return player;
}

void SqliteStore::setRecoveryCode(std::int64_t player, const std::string& codeHash) {
    write([&](Connection& c) {
        auto& s = c.st("UPDATE players SET recovery_hash=?2 WHERE id=?1");
        s.bind(1, player).bind(2, codeHash);
        run(s);
    });
}

std::optional<std::int64_t> SqliteStore::takeRecoveryCode(const std::string& codeHash) {
    std::optional<std::int64_t> player;
    write([&](Connection& c) {
        auto& s = c.st("UPDATE players SET recovery_hash=NULL WHERE recovery_hash=?1 RETURNING id");
        s.bind(1, codeHash);
        if (next(s)) player = s.integer(0);
        run(s);
    });
    return player;
}

void SqliteStore::putToken(std::int64_t player, const std::string& tokenHash, std::int64_t expiresAt) {
    write([&](Connection& c) {
        auto& s = c.st("INSERT OR REPLACE INTO tokens(token_hash, player, expires_at) VALUES(?1, ?2, ?3)");
        s.bind(1, tokenHash).bind(2, player).bind(3, expiresAt);
        run(s);
    });
}

TokenState SqliteStore::checkToken(std::int64_t player, const std::string& tokenHash, std::int64_t now) {
    TokenState state = TokenState::unknown;
    read([&](Connection& c) {
        auto& s = c.st("SELECT expires_at FROM tokens WHERE token_hash=?1 AND player=?2");
        s.bind(1, tokenHash).bind(2, player);
        if (next(s)) state = s.integer(0) > now ? TokenState::valid : TokenState::expired;
        run(s);
    });
    return state;
}

void SqliteStore::dropToken(std::int64_t player, const std::string& tokenHash) {
    write([&](Connection& c) {
        auto& s = c.st("DELETE FROM tokens WHERE token_hash=?1 AND player=?2");
        s.bind(1, tokenHash).bind(2, player);
        run(s);
    });
}

std::optional<Player> SqliteStore::player(std::int64_t id) {
    std::optional<Player> p;
    read([&](Connection& c) {
        auto& s = c.st(
            "SELECT name, created_at, flagged, (SELECT COUNT(*) FROM player_keys WHERE player=?1) "
            "FROM players WHERE id=?1");
        s.bind(1, id);
        if (next(s)) p = Player{id, s.text(0), s.integer(1), s.integer(2) != 0, static_cast<int>(s.integer(3))};
        run(s);
    });
    return p;
}

void SqliteStore::setName(std::int64_t id, const std::string& name) {
    write([&](Connection& c) {
        auto& s = c.st("UPDATE players SET name=?2 WHERE id=?1");
        s.bind(1, id).bind(2, name);
        run(s);
    });
}

PostOutcome SqliteStore::postScore(const PostRequest& post) {
    PostOutcome outcome;
    if (!post.tokenHash.empty()) {
        const TokenState token = checkToken(post.player, post.tokenHash, post.now);
        if (token != TokenState::valid) {
            outcome.kind = token == TokenState::expired ? PostOutcome::Kind::tokenExpired : PostOutcome::Kind::tokenUnknown;
            return outcome;
        }
        if (post.admit) post.admit();
    }
    write([&](Connection& c) {
        auto& idem = c.st("SELECT request_hash, answer FROM idempotency WHERE player=?1 AND key=?2 AND expires_at>?3");
        idem.bind(1, post.player).bind(2, post.idempotencyKey).bind(3, post.now);
        if (next(idem)) {
            const bool same = idem.text(0) == post.requestHash;
            outcome.kind = same ? PostOutcome::Kind::replayed : PostOutcome::Kind::mismatch;
            if (same) outcome.answer = idem.text(1);
            run(idem);
            return;
        }
        std::int64_t last = 0, lastAt = 0;
        auto& state = c.st("SELECT last, last_at FROM score_state WHERE player=?1 AND board=?2");
        state.bind(1, post.player).bind(2, post.board);
        const bool posted = next(state);
        if (posted) {
            last = state.integer(0);
            lastAt = state.integer(1);
            run(state);
        }
        auto& profile = c.st("SELECT created_at, flagged FROM players WHERE id=?1");
        profile.bind(1, post.player);
        bool flaggedBefore = false;
        if (next(profile)) {
            if (!posted) lastAt = profile.integer(0);
            flaggedBefore = profile.integer(1) != 0;
            run(profile);
        }
        PostResult& r = outcome.result;
        const std::int64_t bound = post.bound(last, lastAt);
        r.clamped = post.score > bound;
        r.accepted = r.clamped ? bound : post.score;
        r.flagged = r.clamped || flaggedBefore;

        auto& upsert = c.st(
            "INSERT INTO score_state(player, board, last, last_at, posts) VALUES(?1, ?2, ?3, ?4, 1) "
            "ON CONFLICT DO UPDATE SET last=excluded.last, last_at=excluded.last_at, posts=posts+1 RETURNING posts");
        upsert.bind(1, post.player).bind(2, post.board).bind(3, r.accepted).bind(4, post.now);
        next(upsert);
        r.posts = upsert.integer(0);
        run(upsert);
        if (r.clamped && !flaggedBefore) {
            auto& flag = c.st("UPDATE players SET flagged=1 WHERE id=?1");
            flag.bind(1, post.player);
            run(flag);
        }

        for (std::size_t i = 0; i < post.spans.size(); ++i) {
            const PeriodSpan& span = post.spans[i];
            auto& before = c.st("SELECT score FROM board_rows WHERE board=?1 AND period=?2 AND player=?3");
            before.bind(1, post.board).bind(2, span.id).bind(3, post.player);
            const bool had = next(before);
            const std::int64_t old = had ? before.integer(0) : 0;
            run(before);
            r.best[i] = had ? std::max(old, r.accepted) : r.accepted;
            if (!had || r.accepted > old) {
                auto& raise = c.st(
                    "INSERT INTO board_rows(board, period, player, score, rank_key, posted_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                    "ON CONFLICT DO UPDATE SET score=excluded.score, rank_key=excluded.rank_key, posted_at=excluded.posted_at");
                raise.bind(1, post.board).bind(2, span.id).bind(3, post.player).bind(4, r.accepted)
                    .bind(5, rankKey(r.accepted)).bind(6, post.now);
                run(raise);
                if (had)
                    countMove(c, post.board, span.id, rankKey(old), rankKey(r.accepted));
                else
                    countIn(c, post.board, span.id, rankKey(r.accepted));
            }
            r.rank[i] = 1 + countAbove(c, post.board, span.id, rankKey(r.best[i]));
            // A period's first row names it for the clean-up once it is over.
            if (!had && span.ends > 0) {
                auto& period = c.st("INSERT OR IGNORE INTO board_periods(board, period, ends_at) VALUES(?1, ?2, ?3)");
                period.bind(1, post.board).bind(2, span.id).bind(3, span.ends);
                run(period);
            }
        }
        outcome.answer = post.answer(r);
        auto& remember = c.st(
            "INSERT OR REPLACE INTO idempotency(player, key, request_hash, answer, expires_at) VALUES(?1, ?2, ?3, ?4, ?5)");
        remember.bind(1, post.player).bind(2, post.idempotencyKey).bind(3, post.requestHash).bind(4, outcome.answer)
            .bind(5, post.now + kIdempotencySeconds);
        run(remember);
    });
    return outcome;
}

BoardPage SqliteStore::top(const std::string& board, const PeriodSpan& span, std::int64_t offset, std::int64_t limit) {
    BoardPage page;
    read([&](Connection& c) {
        page.players = playersIn(c, board, span.id);
        page.rows = rowsFrom(c, board, span.id, offset, limit);
    });
    return page;
}

std::optional<BoardRow> SqliteStore::row(const std::string& board, const PeriodSpan& span, std::int64_t player) {
    std::optional<BoardRow> r;
    read([&](Connection& c) {
        auto& s = c.st(
            "SELECT b.player, p.name, b.score, b.posted_at, p.flagged FROM board_rows b JOIN players p ON p.id=b.player "
            "WHERE b.board=?1 AND b.period=?2 AND b.player=?3");
        s.bind(1, board).bind(2, span.id).bind(3, player);
        if (next(s)) r = readRow(s, 0);
        run(s);
        if (r) r->rank = 1 + countAbove(c, board, span.id, rankKey(r->score));
    });
    return r;
}

BoardPage SqliteStore::around(const std::string& board, const PeriodSpan& span, std::int64_t player,
                              std::int64_t count) {
    BoardPage page;
    read([&](Connection& c) {
        auto& s = c.st("SELECT rank_key FROM board_rows WHERE board=?1 AND period=?2 AND player=?3");
        s.bind(1, board).bind(2, span.id).bind(3, player);
        if (!next(s)) return;
        const std::int64_t key = s.integer(0);
        run(s);
        // The player's position in board order: everyone above, and equals listed before.
        auto& equalBefore = c.st(
            "SELECT COUNT(*) FROM board_rows WHERE board=?1 AND period=?2 AND rank_key=?3 AND player<?4");
        equalBefore.bind(1, board).bind(2, span.id).bind(3, key).bind(4, player);
        next(equalBefore);
        const std::int64_t position = countAbove(c, board, span.id, key) + equalBefore.integer(0);
        run(equalBefore);
        const std::int64_t from = std::max<std::int64_t>(0, position - count);
        page.players = playersIn(c, board, span.id);
        page.rows = rowsFrom(c, board, span.id, from, position - from + 1 + count);
    });
    return page;
}

Unlock SqliteStore::unlock(std::int64_t player, const std::string& id, std::int64_t now) {
    Unlock u;
    write([&](Connection& c) {
        auto& s = c.st(
            "INSERT INTO achievements(player, id, unlocked_at) VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING RETURNING unlocked_at");
        s.bind(1, player).bind(2, id).bind(3, now);
        if (next(s)) {
            u = {s.integer(0), true};
            run(s);
            return;
        }
        auto& old = c.st("SELECT unlocked_at FROM achievements WHERE player=?1 AND id=?2");
        old.bind(1, player).bind(2, id);
        next(old);
        u = {old.integer(0), false};
        run(old);
    });
    return u;
}

std::vector<Achievement> SqliteStore::achievements(std::int64_t player) {
    std::vector<Achievement> list;
    read([&](Connection& c) {
        auto& s = c.st("SELECT id, unlocked_at FROM achievements WHERE player=?1 ORDER BY unlocked_at, id");
        s.bind(1, player);
        while (next(s)) list.push_back({s.text(0), s.integer(1)});
    });
    return list;
}

SaveWrite SqliteStore::putSave(std::int64_t player, std::int64_t expectedVersion, const std::string& body,
                               std::int64_t now) {
    SaveWrite w;
    write([&](Connection& c) {
        auto& newest = c.st(
            "SELECT version, written_at, length(CAST(body AS BLOB)), body=?2 FROM saves WHERE player=?1 "
            "ORDER BY version DESC LIMIT 1");
        newest.bind(1, player).bind(2, body);
        std::int64_t current = 0;
        if (next(newest)) {
            current = newest.integer(0);
            w.meta = {current, newest.integer(1), newest.integer(2)};
            const bool same = newest.integer(3) != 0;
            run(newest);
            if (same) {
                w.kind = SaveWrite::Kind::sameAsNewest;
                return;
            }
        }
        if (current != expectedVersion) {
            w.kind = SaveWrite::Kind::conflict;
            return;
        }
        auto& insert = c.st("INSERT INTO saves(player, version, written_at, body) VALUES(?1, ?2, ?3, ?4)");
        insert.bind(1, player).bind(2, current + 1).bind(3, now).bind(4, body);
        run(insert);
        auto& trim = c.st("DELETE FROM saves WHERE player=?1 AND version<=?2");
        trim.bind(1, player).bind(2, current + 1 - kSavesKept);
        run(trim);
        w.kind = SaveWrite::Kind::written;
        w.meta = {current + 1, now, static_cast<std::int64_t>(body.size())};
    });
    return w;
}

std::optional<SaveVersion> SqliteStore::save(std::int64_t player, std::int64_t version) {
    std::optional<SaveVersion> v;
    read([&](Connection& c) {
        auto& s = version == 0
                      ? c.st("SELECT version, written_at, body FROM saves WHERE player=?1 ORDER BY version DESC LIMIT 1")
                      : c.st("SELECT version, written_at, body FROM saves WHERE player=?1 AND version=?2");
        s.bind(1, player);
        if (version != 0) s.bind(2, version);
        if (next(s)) {
            SaveVersion found;
            found.body = s.text(2);
            found.meta = {s.integer(0), s.integer(1), static_cast<std::int64_t>(found.body.size())};
            v = std::move(found);
        }
        run(s);
    });
    return v;
}

std::vector<SaveMeta> SqliteStore::saveVersions(std::int64_t player) {
    std::vector<SaveMeta> list;
    read([&](Connection& c) {
        auto& s = c.st(
            "SELECT version, written_at, length(CAST(body AS BLOB)) FROM saves WHERE player=?1 ORDER BY version DESC");
        s.bind(1, player);
        while (next(s)) list.push_back({s.integer(0), s.integer(1), s.integer(2)});
    });
    return list;
}

}  // namespace pfs
