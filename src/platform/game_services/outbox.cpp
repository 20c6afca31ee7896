/*
 * Keeps queued writes, account values, leaderboard pages and confirmed unlocks in one SQLite
 * database. open() has to succeed first, because it checks the file and makes the tables; until
 * then reads come back empty and writes do nothing. The four queueing calls share queue(), which
 * rewrites a waiting row or adds one behind the others. first(), setAttempted() and remove() then
 * take a row through its sending. Most plain writes go through run(), and the void methods among
 * them report a failed statement only in the log.
 */
#include "platform/game_services/outbox.h"

#include <chrono>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/game_services/services_protocol.h"
#include "platform/wall_clock.h"

namespace platform {

namespace {

// Runs at every open, so a file that already has the tables must pass through unchanged. The
// version is set in the same transaction as the tables, so neither is committed without the other.
// An outbox id is one more than the largest present, which makes id order queue order; it is
// unique only among the rows still there: with 4 and 5 queued the next is 6, but once 5 is removed
// the next is 5 again.
constexpr const char* kSchema = R"(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS outbox (
    id INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    target TEXT NOT NULL,
    body TEXT NOT NULL,
    idempotency_key TEXT NOT NULL,
    attempted INTEGER NOT NULL DEFAULT 0,
    queued_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS account (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS pages (
    board TEXT NOT NULL,
    period TEXT NOT NULL,
    page TEXT NOT NULL,
    fetched_at INTEGER NOT NULL,
    PRIMARY KEY (board, period)
);
CREATE TABLE IF NOT EXISTS unlocked (achievement TEXT PRIMARY KEY, unlocked_at INTEGER NOT NULL);
PRAGMA user_version = 1;
COMMIT;
)";

// The numbers are positions in kEntryColumns counted from 0, so the two change together. The kind
// is stored as the enum's number (score 0, unlock 1, save 2, name 3); reordering OutboxKind would
// give rows already on disk another meaning.
OutboxEntry entryOf(const sqlite::Statement& row) {
    return {row.integer(0), static_cast<OutboxKind>(row.integer(1)), row.text(2), row.text(3), row.text(4), row.integer(5) != 0,
            row.integer(6)};
}

// Ends in a space because the callers append their ORDER BY directly.
constexpr const char* kEntryColumns = "SELECT id, kind, target, body, idempotency_key, attempted, queued_at FROM outbox ";

}  // namespace

OnlineStore::OnlineStore(std::filesystem::path file) : file_(std::move(file)) {}
OnlineStore::~OnlineStore() { db_.close(); }

std::int64_t OnlineStore::now() const { return wallClock().now(); }

// The message is the connection's last error, so call this before anything else runs on the
// connection.
void OnlineStore::failed(const std::string& what) {
    const sqlite::Error error = db_.lastError();
    log::warning("game services: " + file_.string() + ": " + what + ": " + error.message);
}

// A failed open leaves the database closed, since the other methods take isOpen() to mean that the
// tables exist. The second try follows any failure; a file with a newer format is simply refused
// twice.
bool OnlineStore::open() {
    if (db_.isOpen()) return true;
    if (openChecked()) return true;
    db_.close();
    // A damaged file went aside: one more try on a fresh file.
    return openChecked() || (db_.close(), false);
}

bool OnlineStore::openChecked() {
    if (auto made = createFolders(file_.parent_path()); !made.ok()) {
        log::warning("game services: " + made.error);
        return false;
    }
    // Returns false so that each step below can return it directly. Only an error that counts as
    // damage moves the file; after any other the player's data stays where it is.
    const auto failedWith = [&](const sqlite::Error& error) {
        if (error.damaged()) moveAside(error.message);
        else log::warning("game services: cannot open " + file_.string() + ": " + error.message);
        return false;
    };
    if (auto error = db_.open(file_)) return failedWith(*error);
    // Waits up to 250 ms for a lock held by another connection instead of failing at once. It
    // comes before the journal mode, which may need that lock, and the main thread stalls for as
    // long as the wait lasts.
    if (auto error = db_.execute("PRAGMA busy_timeout = 250")) return failedWith(*error);
    std::optional<sqlite::Error> error;
    const auto mode = db_.queryText("PRAGMA journal_mode = WAL", error);
    if (!mode) return failedWith(*error);
    // With a write-ahead log, FULL syncs at each commit, so an entry reported as queued outlasts a
    // power cut; NORMAL could lose the latest commits.
    if (auto e = db_.execute("PRAGMA synchronous = FULL")) return failedWith(*e);
    // Damage can come back as text instead of an error, so both the error and the answer are
    // looked at.
    const auto check = db_.queryText("PRAGMA quick_check", error);
    if (!check) return failedWith(*error);
    if (*check != "ok") {
        moveAside("quick check: " + *check);
        return false;
    }
    // Must come before kSchema, which would stamp its own version on a newer file. A new file
    // reads 0 and passes, 1 passes, 2 is refused.
    const auto version = db_.queryText("PRAGMA user_version", error);
    if (!version) return failedWith(*error);
    if (std::stoll(*version) > kSchemaVersion) {
        log::warning("game services: " + file_.string() + " has a newer format (" + *version + ") than this game knows");
        return false;
    }
    if (auto e = db_.execute(kSchema)) {
        // A statement failing halfway leaves the transaction begun in kSchema open; this ends it.
        // The error to report is already held in e.
        db_.execute("ROLLBACK");
        return failedWith(*e);
    }
    return true;
}

// Moves the database and its side files under one timestamp so they stay a set: online.sqlite-wal
// becomes online.sqlite.damaged-1700000000-wal. A log left behind could be taken for the new
// file's own. The database is closed before the renaming, and a file that cannot be moved is
// logged without stopping the rest.
void OnlineStore::moveAside(const std::string& reason) {
    db_.closeAsItIs();
    const std::string aside = file_.string() + ".damaged-" + std::to_string(now());
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::filesystem::path from = file_.string() + suffix;
        if (!pathExists(from)) continue;
        std::error_code ec;
        std::filesystem::rename(from, aside + suffix, ec);
        if (ec) log::error("game services: cannot move the damaged " + from.string() + " aside: " + ec.message());
    }
    log::warning("game services: " + file_.string() + " is damaged (" + reason + "); kept as " + aside + ", a new one is started");
}

// Texts are bound first, then numbers, under one running index, so the SQL must number its
// placeholders that way: the UPDATE in queue() has body and key as ?1 and ?2, time and id as ?3
// and ?4. True means the statement ran, not that it changed a row.
bool OnlineStore::run(const char* sql, const std::vector<std::string>& texts, const std::vector<std::int64_t>& numbers) {
    if (!db_.isOpen()) return false;
    std::optional<sqlite::Error> error;
    auto statement = db_.prepare(sql, error);
    if (!statement) {
        failed("cannot prepare");
        return false;
    }
    int index = 1;
    for (const auto& t : texts) statement->bind(index++, t);
    for (const auto n : numbers) statement->bind(index++, n);
    if (!statement->run()) {
        failed("cannot write");
        return false;
    }
    return true;
}

// With 500 waiting unsent for a board, 700 rewrites that row, while 300 or another 500 leaves it
// alone and returns the same id. If the 500 was already attempted, the search passes over it and
// 700 gets a row of its own behind it.
std::optional<std::int64_t> OnlineStore::queue(OutboxKind kind, const std::string& target, const std::string& body,
                                               bool replaceUnsent) {
    if (!db_.isOpen()) return std::nullopt;
    std::optional<sqlite::Error> error;
    if (replaceUnsent) {
        auto find = db_.prepare("SELECT id, body FROM outbox WHERE kind = ?1 AND target = ?2 AND attempted = 0 ORDER BY id LIMIT 1", error);
        if (!find) return std::nullopt;
        find->bind(1, static_cast<std::int64_t>(kind)).bind(2, target);
        if (find->step()) {
            const std::int64_t id = find->integer(0);
            const std::string older = find->text(1);
            find->run();
            // A board keeps each player's best: an unsent higher score stays.
            if (kind == OutboxKind::score && std::stoll(older) >= std::stoll(body)) return id;
            // The new body needs a new key, since a key stands for one post; the old one was never
            // sent. The time is renewed too, but the id and so the place in the queue stay.
            if (!run("UPDATE outbox SET body = ?1, idempotency_key = ?2, queued_at = ?3 WHERE id = ?4",
                     {body, protocol::freshIdempotencyKey()}, {now(), id}))
                return std::nullopt;
            return id;
        }
    }
    // attempted is left to its default of 0, so the new row can still be replaced.
    auto insert = db_.prepare(
        "INSERT INTO outbox (kind, target, body, idempotency_key, queued_at) VALUES (?1, ?2, ?3, ?4, ?5)", error);
    if (!insert) return std::nullopt;
    insert->bind(1, static_cast<std::int64_t>(kind)).bind(2, target).bind(3, body).bind(4, protocol::freshIdempotencyKey()).bind(5, now());
    if (!insert->run()) {
        failed("cannot queue");
        return std::nullopt;
    }
    std::optional<sqlite::Error> e;
    // This is the id of the connection's latest insert, so no other insert may come in between.
    const auto id = db_.queryText("SELECT last_insert_rowid()", e);
    if (!id) return std::nullopt;
    return std::stoll(*id);
}

std::optional<std::int64_t> OnlineStore::queueScore(const std::string& board, std::int64_t score) {
    return queue(OutboxKind::score, board, std::to_string(score), true);
}

// Unlike the search in queue(), this one also matches an attempted row: an unlock has no body that
// could be newer. Once the row is removed, another call queues the achievement again.
std::optional<std::int64_t> OnlineStore::queueUnlock(const std::string& achievement) {
    if (!db_.isOpen()) return std::nullopt;
    std::optional<sqlite::Error> error;
    auto find = db_.prepare("SELECT id FROM outbox WHERE kind = ?1 AND target = ?2 LIMIT 1", error);
    if (!find) return std::nullopt;
    find->bind(1, static_cast<std::int64_t>(OutboxKind::unlock)).bind(2, achievement);
    if (find->step()) {
        const std::int64_t id = find->integer(0);
        find->run();
        return id;
    }
    return queue(OutboxKind::unlock, achievement, "", false);
}

// Every save has the same target, so of three saves queued before any is tried, one row with the
// last bundle remains.
std::optional<std::int64_t> OnlineStore::queueSave(const std::string& bundle) { return queue(OutboxKind::save, "", bundle, true); }
std::optional<std::int64_t> OnlineStore::queueName(const std::string& name) { return queue(OutboxKind::name, "", name, true); }

// The row stays in the outbox, so the same entry comes back until remove() is called. Nothing is
// returned for an empty outbox, a closed database and a failed read alike.
std::optional<OutboxEntry> OnlineStore::first() {
    if (!db_.isOpen()) return std::nullopt;
    std::optional<sqlite::Error> error;
    auto row = db_.prepare((std::string(kEntryColumns) + "ORDER BY id LIMIT 1").c_str(), error);
    if (!row || !row->step()) return std::nullopt;
    OutboxEntry entry = entryOf(*row);
    row->run();
    return entry;
}

std::vector<OutboxEntry> OnlineStore::entries() {
    std::vector<OutboxEntry> all;
    if (!db_.isOpen()) return all;
    std::optional<sqlite::Error> error;
    auto row = db_.prepare((std::string(kEntryColumns) + "ORDER BY id").c_str(), error);
    if (!row) return all;
    while (row->step()) all.push_back(entryOf(*row));
    return all;
}

void OnlineStore::remove(std::int64_t id) { run("DELETE FROM outbox WHERE id = ?1", {}, {id}); }

// Clearing the mark opens the row to replacement by queue() again.
void OnlineStore::setAttempted(std::int64_t id, bool attempted) {
    run("UPDATE outbox SET attempted = ?1 WHERE id = ?2", {}, {attempted ? 1 : 0, id});
}

// Looks at the kind alone, so attempted saves go as well.
void OnlineStore::dropSaves() { run("DELETE FROM outbox WHERE kind = ?1", {}, {static_cast<std::int64_t>(OutboxKind::save)}); }

// 0 can also mean that the database is closed or could not be read.
std::size_t OnlineStore::count() {
    if (!db_.isOpen()) return 0;
    std::optional<sqlite::Error> error;
    const auto n = db_.queryText("SELECT COUNT(*) FROM outbox", error);
    return n ? static_cast<std::size_t>(std::stoll(*n)) : 0;
}

bool OnlineStore::queuedUnlock(const std::string& achievement) {
    if (!db_.isOpen()) return false;
    std::optional<sqlite::Error> error;
    auto find = db_.prepare("SELECT 1 FROM outbox WHERE kind = ?1 AND target = ?2", error);
    if (!find) return false;
    find->bind(1, static_cast<std::int64_t>(OutboxKind::unlock)).bind(2, achievement);
    const bool found = find->step();
    find->run();
    return found;
}

std::optional<std::string> OnlineStore::value(const std::string& key) {
    if (!db_.isOpen()) return std::nullopt;
    std::optional<sqlite::Error> error;
    auto row = db_.prepare("SELECT value FROM account WHERE key = ?1", error);
    if (!row) return std::nullopt;
    row->bind(1, key);
    if (!row->step()) return std::nullopt;
    std::string v = row->text(0);
    row->run();
    return v;
}

// excluded is the row that could not be inserted, so an existing key takes the new value.
void OnlineStore::setValue(const std::string& key, const std::string& value) {
    run("INSERT INTO account (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value", {key, value});
}

void OnlineStore::eraseValue(const std::string& key) { run("DELETE FROM account WHERE key = ?1", {key}); }

void OnlineStore::keepPage(const std::string& board, const std::string& period, const std::string& page, std::int64_t fetchedAt) {
    run("INSERT INTO pages (board, period, page, fetched_at) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (board, period) DO UPDATE SET page = excluded.page, fetched_at = excluded.fetched_at",
        {board, period, page}, {fetchedAt});
}

// The page is returned however old it is; its fetch time goes along for the caller to judge.
std::optional<OnlineStore::KeptPage> OnlineStore::keptPage(const std::string& board, const std::string& period) {
    if (!db_.isOpen()) return std::nullopt;
    std::optional<sqlite::Error> error;
    auto row = db_.prepare("SELECT page, fetched_at FROM pages WHERE board = ?1 AND period = ?2", error);
    if (!row) return std::nullopt;
    row->bind(1, board).bind(2, period);
    if (!row->step()) return std::nullopt;
    KeptPage kept{row->text(0), row->integer(1)};
    row->run();
    return kept;
}

void OnlineStore::forgetPages() { run("DELETE FROM pages", {}); }

// The first time stays: an unlock kept at 100 and again at 200 still reads 100.
void OnlineStore::keepUnlocked(const std::string& achievement, std::int64_t at) {
    run("INSERT INTO unlocked (achievement, unlocked_at) VALUES (?1, ?2) ON CONFLICT DO NOTHING", {achievement}, {at});
}

// Oldest first, with equal times ordered by achievement so that the list comes out the same each
// time.
std::vector<std::pair<std::string, std::int64_t>> OnlineStore::unlocked() {
    std::vector<std::pair<std::string, std::int64_t>> all;
    if (!db_.isOpen()) return all;
    std::optional<sqlite::Error> error;
    auto row = db_.prepare("SELECT achievement, unlocked_at FROM unlocked ORDER BY unlocked_at, achievement", error);
    if (!row) return all;
    while (row->step()) all.emplace_back(row->text(0), row->integer(1));
    return all;
}

void OnlineStore::forgetUnlocked() { run("DELETE FROM unlocked", {}); }

}  // namespace platform
