/*
 * Keeps the local profile, its scores and its unlocks in an SQLite file and answers within the
 * call. authenticate() closes what was open, then opens and checks the file, applies the schema
 * and lets loadProfile() find the player, fill the unlock cache and prepare the statements.
 * statements_ is filled last and doubles as the signed-in mark: without it scores are not
 * accepted, boards are empty and unlocks are ignored. A file found damaged on the way is moved
 * aside and that sign-in fails, leaving the next one to start afresh.
 */
#include "platform/game_services/sqlite_game_services.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace platform {

namespace {

// Runs at every sign-in, so each CREATE leaves existing tables alone. BEGIN IMMEDIATE takes the
// write lock up front, and the tables and the version number are committed together, so a file
// cannot end up marked as version 1 with half its tables. The index serves the MAX(score) look-up
// in kBoard.
constexpr const char* kSchema = R"(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS scores (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    leaderboard TEXT NOT NULL,
    score INTEGER NOT NULL,
    posted_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS scores_by_player ON scores (leaderboard, player_id, score);
CREATE TABLE IF NOT EXISTS achievements (
    player_id INTEGER NOT NULL REFERENCES players(id),
    achievement TEXT NOT NULL,
    unlocked_at INTEGER NOT NULL,
    PRIMARY KEY (player_id, achievement)
);
PRAGMA user_version = 1;
COMMIT;
)";

// Each player's best score of the period (posted from ?3 on) with the time it
// was first reached in it, best first.
constexpr const char* kBoard = R"(
SELECT p.name, s.score, MIN(s.posted_at), s.player_id = ?2
FROM scores s JOIN players p ON p.id = s.player_id
WHERE s.leaderboard = ?1 AND s.posted_at >= ?3
  AND s.score = (SELECT MAX(t.score) FROM scores t
                 WHERE t.leaderboard = ?1 AND t.player_id = s.player_id AND t.posted_at >= ?3)
GROUP BY s.player_id
ORDER BY s.score DESC, MIN(s.posted_at), p.name
)";

// Whole seconds: two players who reach the same score within one second tie on time too, and
// kBoard then orders them by name.
std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// UTC and without colons, so that it fits into a file name: 0 gives "19700101-000000".
std::string stamp(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &utc);
    return text.data();
}

}  // namespace

SqliteGameServices::SqliteGameServices(Options options) : options_(std::move(options)) {
    if (!options_.now) options_.now = systemNow;
}

SqliteGameServices::~SqliteGameServices() { close(); }

// Only takes over the debug switch; the database stays untouched until authenticate().
GameServices& SqliteGameServices::activate(const GameServicesConfig& config) {
    debugLog_ = config.debugLog;
    debug("client activated");
    return *this;
}

void SqliteGameServices::debug(const std::string& line) const {
    if (debugLog_) log::info("game services: " + line);
}

// The statements go first because they are prepared on db_ and must not outlive its connection.
// This also runs when nothing is open, as before the first sign-in. playerId_ keeps its old value,
// which no call uses while statements_ is empty.
void SqliteGameServices::close() {
    statements_.reset();
    unlocked_.clear();
    failedUnlocks_.clear();
    db_.close();
}

void SqliteGameServices::authenticate(std::function<void(bool signedIn)> done) {
    close();
    const bool ok = open();
    if (ok) debug("local player signed in");
    if (done) done(ok);
}

// openChecked() has many exits that can leave the database open or the unlocks partly loaded.
// Closing here covers them all, so none of them has to tidy up.
bool SqliteGameServices::open() {
    if (openChecked()) return true;
    close();
    return false;
}

// The order matters: the schema is the first step to touch tables, and it comes after the quick
// check and the version test so that it cannot alter a damaged or newer file.
bool SqliteGameServices::openChecked() {
    const auto& file = options_.databaseFile;
    if (auto made = createFolders(file.parent_path()); !made.ok()) {
        log::warning("game services: " + made.error);
        return false;
    }
    if (auto error = db_.open(file)) {
        if (error->damaged()) moveAside(error->message);
        else log::warning("game services: cannot open " + file.string() + ": " + error->message);
        return false;
    }
    // Anything that shows the file is not a sound database moves it aside.
    auto failed = [&](const sqlite::Error& error) {
        if (error.damaged()) moveAside(error.message);
        else log::warning("game services: " + file.string() + ": " + error.message);
        return false;
    };
    // Waits up to 250 ms for a lock another connection holds instead of failing at once; it comes
    // first so that the statements after it profit too.
    if (auto error = db_.execute("PRAGMA busy_timeout = 250")) return failed(*error);
    std::optional<sqlite::Error> error;
    const auto mode = db_.queryText("PRAGMA journal_mode = WAL", error);
    if (!mode) return failed(*error);
    if (*mode != "wal") {
        log::warning("game services: " + file.string() + ": no write-ahead log (journal mode " + *mode + ")");
        return false;
    }
    // Both settings belong to the connection and not to the file, so each sign-in sets them again.
    // SQLite does not enforce the REFERENCES of the schema unless foreign_keys is on.
    if (auto e = db_.execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON")) return failed(*e);
    const auto check = db_.queryText("PRAGMA quick_check", error);
    if (!check) return failed(*error);
    // Damage found by the check comes back as text from a query that itself succeeded, so failed()
    // would not see it.
    if (*check != "ok") {
        moveAside("quick check: " + *check);
        return false;
    }
    const auto version = db_.queryText("PRAGMA user_version", error);
    if (!version) return failed(*error);
    // A new file has version 0 and the schema raises it to 1, so 0 and 1 pass and 2 is turned
    // down.
    if (std::stoll(*version) > kSchemaVersion) {
        // Written by a newer game: keep it as it is for that game.
        log::warning("game services: " + file.string() + " has a newer format (" + *version + ") than this game knows");
        return false;
    }
    if (auto e = db_.execute(kSchema)) {
        // A script that stops midway leaves its transaction open. The result of the rollback is
        // ignored: it fails when BEGIN itself did not succeed, and e already holds the error that
        // counts.
        db_.execute("ROLLBACK");
        return failed(*e);
    }
    return loadProfile();
}

// Also called by setPlayerName() to change profiles on the open database. unlocked_ must be empty
// on entry, because rows are only added to it and another player's unlocks would stay. After false
// the caller has to close().
bool SqliteGameServices::loadProfile() {
    std::optional<sqlite::Error> error;
    auto fail = [&](const std::optional<sqlite::Error>& e) {
        // A step that finds no row without an error of its own leaves e empty; the connection's
        // last error then serves as the reason.
        const sqlite::Error reason = e.value_or(db_.lastError());
        if (reason.damaged()) moveAside(reason.message);
        else log::warning("game services: " + options_.databaseFile.string() + ": " + reason.message);
        return false;
    };
    // Insert, then look up: this finds the id for a new and a known name alike. The last inserted
    // row id would not do, as a known name inserts nothing. A known profile keeps its first
    // created_at.
    auto addPlayer = db_.prepare("INSERT INTO players (name, created_at) VALUES (?1, ?2) ON CONFLICT (name) DO NOTHING", error);
    if (!addPlayer) return fail(error);
    if (!addPlayer->bind(1, options_.playerName).bind(2, options_.now()).run()) return fail(addPlayer->error());
    auto findPlayer = db_.prepare("SELECT id FROM players WHERE name = ?1", error);
    if (!findPlayer) return fail(error);
    if (!findPlayer->bind(1, options_.playerName).step()) return fail(findPlayer->error());
    playerId_ = findPlayer->integer(0);
    findPlayer->run();

    auto unlocks = db_.prepare("SELECT achievement, unlocked_at FROM achievements WHERE player_id = ?1", error);
    if (!unlocks) return fail(error);
    unlocks->bind(1, playerId_);
    while (unlocks->step()) unlocked_.emplace(unlocks->text(0), unlocks->integer(1));
    // step() ends the loop both after the last row and on an error. Without this test a list cut
    // short would pass as complete and show unlocked achievements as locked.
    if (unlocks->error()) return fail(unlocks->error());

    auto insertScore = db_.prepare("INSERT INTO scores (player_id, leaderboard, score, posted_at) VALUES (?1, ?2, ?3, ?4)", error);
    if (!insertScore) return fail(error);
    // An unlock already in the table keeps its first time, without an error.
    auto insertUnlock = db_.prepare(
        "INSERT INTO achievements (player_id, achievement, unlocked_at) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING", error);
    if (!insertUnlock) return fail(error);
    auto board = db_.prepare(kBoard, error);
    if (!board) return fail(error);
    statements_.emplace(Statements{std::move(*insertScore), std::move(*insertUnlock), std::move(*board)});
    return true;
}

void SqliteGameServices::moveAside(const std::string& reason) {
    // Closing normally would fold the log into the damaged file and delete the log.
    db_.closeAsItIs();
    const auto& file = options_.databaseFile;
    std::string aside = file.string() + ".damaged-" + stamp(options_.now());
    // A name already taken gets a number from 2 on, as in ".damaged-19700101-000000-2", so the
    // rename does not replace an earlier copy.
    for (int n = 2; pathExists(aside); ++n) aside = file.string() + ".damaged-" + stamp(options_.now()) + "-" + std::to_string(n);
    // The log and index files belong to the damaged file and go with it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::filesystem::path from = file.string() + suffix;
        if (!pathExists(from)) continue;
        std::error_code ec;
        // SQLite finds a log by the database's name plus its suffix, so each file keeps its suffix
        // behind the new name. A failed rename is logged and the others are still tried.
        std::filesystem::rename(from, aside + suffix, ec);
        if (ec) log::error("game services: cannot move the damaged " + from.string() + " aside: " + ec.message());
    }
    log::warning("game services: " + file.string() + " is damaged (" + reason + "); kept as " + aside +
                 ", the next sign-in starts a new one");
}

// Every post adds a row, even one below the player's best. The best is worked out on reading,
// which lets one table serve every period. While signed out, done gets false.
void SqliteGameServices::reportScore(std::int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool accepted)> done) {
    bool accepted = false;
    if (statements_) {
        accepted = statements_->insertScore.bind(1, playerId_).bind(2, leaderboardId).bind(3, score).bind(4, options_.now()).run();
        if (!accepted) log::warning("game services: score not kept: " + statements_->insertScore.error()->message);
        else debug("score " + std::to_string(score) + " posted to " + leaderboardId);
    }
    if (done) done(accepted);
}

std::vector<LeaderboardEntry> SqliteGameServices::leaderboard(const std::string& leaderboardId, LeaderboardPeriod period) {
    std::vector<LeaderboardEntry> entries;
    if (!statements_) return entries;
    auto& board = statements_->board;
    board.bind(1, leaderboardId).bind(2, playerId_).bind(3, periodStart(period, options_.now()));
    while (board.step()) {
        // The rank waits at 0 until it can be compared with the entry before. Rows arrive best
        // first, so that one is enough: 900, 700, 700, 500 get the ranks 1, 2, 2, 4.
        LeaderboardEntry entry{0, board.text(0), board.integer(1), board.integer(2), board.integer(3) != 0};
        // Equal scores share a rank: standard competition ranking.
        entry.rank = entries.empty() || entries.back().bestScore != entry.bestScore ? static_cast<int>(entries.size()) + 1
                                                                                    : entries.back().rank;
        entries.push_back(std::move(entry));
    }
    // Entries read before an error are still returned, so a short list can also mean a failed
    // read.
    if (board.error()) log::warning("game services: leaderboard not read: " + board.error()->message);
    return entries;
}

void SqliteGameServices::showLeaderboard(const std::string& leaderboardId, LeaderboardPeriod period) {
    LeaderboardDisplay* screen = leaderboardDisplay();
    if (!screen) {
        log::warning("game services: no leaderboard screen in this scene");
        return;
    }
    // Signed out, the screen is still shown, with an empty board and the signed-out state passed
    // along.
    screen->showLeaderboard(viewOfBoard(signedIn(), period, leaderboard(leaderboardId, period)));
}

std::string SqliteGameServices::describeState() const {
    return std::string("local signed_in=") + (signedIn() ? "true" : "false") + " unlocked=" + std::to_string(unlocked_.size());
}

void SqliteGameServices::unlockAchievement(const std::string& achievementId) {
    // Asked for every frame while the cash holds: after the first time this is a look-up in memory.
    if (!statements_ || unlocked_.contains(achievementId) || failedUnlocks_.contains(achievementId)) return;
    // One reading of the clock serves the row and the cache, so the time reported now is the one
    // the next sign-in loads.
    const std::int64_t now = options_.now();
    if (!statements_->insertUnlock.bind(1, playerId_).bind(2, achievementId).bind(3, now).run()) {
        log::warning("game services: achievement " + achievementId + " not kept: " + statements_->insertUnlock.error()->message);
        // Blocks this unlock until close() or a change of profile empties the set, so a lasting
        // write failure logs one line and not one per frame.
        failedUnlocks_.insert(achievementId);
        return;
    }
    unlocked_.emplace(achievementId, now);
    debug("achievement " + achievementId + " unlocked");
}

void SqliteGameServices::loadAchievements(const std::vector<std::string>& achievementIds,
                                          std::function<void(std::optional<std::vector<AchievementState>>)> done) {
    if (!done) return;
    // Nothing means signed out, as distinct from a list where all are locked. Otherwise the answer
    // follows the ids asked for, in their order and with repeats, and an unknown id counts as
    // locked.
    if (!statements_) return done(std::nullopt);
    std::vector<AchievementState> states;
    for (const auto& id : achievementIds) {
        auto it = unlocked_.find(id);
        states.push_back(it == unlocked_.end() ? AchievementState{id, false, 0} : AchievementState{id, true, it->second});
    }
    done(std::move(states));
}

void SqliteGameServices::setPlayerName(const std::string& name) {
    if (name.empty() || name == options_.playerName) return;
    // Stored before the signed-in test, so a name given while signed out is the one the next
    // authenticate() uses.
    options_.playerName = name;
    if (!statements_) return;
    std::optional<sqlite::Error> error;
    // Scores and unlocks refer to the player's id, so changing this one row takes them along. The
    // UNIQUE rule on name makes the update fail when another profile holds it.
    auto rename = db_.prepare("UPDATE players SET name = ?1 WHERE id = ?2", error);
    if (rename && rename->bind(1, name).bind(2, playerId_).run()) return;
    // Most likely the name is taken by an earlier profile of this device: that
    // profile, with its own scores, is the one now played.
    log::info("game services: " + name + " is an earlier profile of this device; signed in as it");
    rename.reset();
    // Statements and caches of the profile being left must go before loadProfile() fills them for
    // the other one. The database stays open, so the file checks are not repeated.
    statements_.reset();
    unlocked_.clear();
    failedUnlocks_.clear();
    // A load that fails midway can leave some unlocks behind; close() drops them and ends the
    // sign-in.
    if (!loadProfile()) close();
}

}  // namespace platform
