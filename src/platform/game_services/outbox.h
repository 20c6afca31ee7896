#pragma once
// What the online provider keeps in its own database in the data folder
// (game-services/online.sqlite, write-ahead log, full syncs): the outbox of
// writes not yet acknowledged by the server (score posts, unlocks, cloud saves,
// a new display name), the last page of each leaderboard shown, the unlocks the
// server confirmed, and a few plain values of the account (player id, name,
// the cloud version this device knows). No secret is kept here.
//
// The outbox is sent in order, oldest first. A newer score for a board replaces
// an unsent older one (unless that was higher: the board keeps the best), a
// newer cloud save or name an unsent older one; an unlock is queued once. An
// entry whose request may have reached the server without its answer coming
// back ("attempted") is never replaced: it is sent again as it was, with the
// same idempotency key, so the server counts it once.
//
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlite_database.h"

namespace platform {

enum class OutboxKind { score, unlock, save, name };

struct OutboxEntry {
    std::int64_t id = 0;
    OutboxKind kind = OutboxKind::score;
    std::string target;  // the board, the achievement; "" for a save or a name
    std::string body;    // the score as digits, the bundle, the name
    std::string idempotencyKey;
    bool attempted = false;
    std::int64_t queuedAt = 0;  // seconds since 1970, UTC
};

class OnlineStore {
public:
    explicit OnlineStore(std::filesystem::path file);
    ~OnlineStore();

    // Opens (or makes) the database; false with the reason logged. A damaged
    // file is moved aside and a new one started.
    bool open();
    bool isOpen() const { return db_.isOpen(); }

    // The entry's id (an older one it replaced keeps its place and id); nothing
    // when it could not be kept.
    std::optional<std::int64_t> queueScore(const std::string& board, std::int64_t score);
    std::optional<std::int64_t> queueUnlock(const std::string& achievement);
    std::optional<std::int64_t> queueSave(const std::string& bundle);
    std::optional<std::int64_t> queueName(const std::string& name);

    // The oldest entry, skipping none.
    std::optional<OutboxEntry> first();
    std::vector<OutboxEntry> entries();
    void remove(std::int64_t id);
    // Set before an entry is sent (it may reach the server); cleared again when
    // the request surely never left.
    void setAttempted(std::int64_t id, bool attempted);
    // Drops every unsent cloud save (the game continued from another one).
    void dropSaves();
    std::size_t count();
    bool queuedUnlock(const std::string& achievement);

    // Plain values of the account.
    std::optional<std::string> value(const std::string& key);
    void setValue(const std::string& key, const std::string& value);
    void eraseValue(const std::string& key);

    // The last page of a board and period that the server gave, and when.
    struct KeptPage {
        std::string page;
        std::int64_t fetchedAt = 0;
    };
    void keepPage(const std::string& board, const std::string& period, const std::string& page, std::int64_t fetchedAt);
    std::optional<KeptPage> keptPage(const std::string& board, const std::string& period);
    void forgetPages();

    // The achievements the server confirmed, with their times.
    void keepUnlocked(const std::string& achievement, std::int64_t at);
    std::vector<std::pair<std::string, std::int64_t>> unlocked();
    void forgetUnlocked();

    static constexpr int kSchemaVersion = 1;

private:
    bool openChecked();
    void moveAside(const std::string& reason);
    bool run(const char* sql, const std::vector<std::string>& texts, const std::vector<std::int64_t>& numbers = {});
    std::optional<std::int64_t> queue(OutboxKind kind, const std::string& target, const std::string& body, bool replaceUnsent);
    void failed(const std::string& what);

    std::filesystem::path file_;
    sqlite::Database db_;
    std::int64_t now() const;
};

}  // namespace platform
