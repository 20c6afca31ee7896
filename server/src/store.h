#pragma once
// What the server keeps, behind one interface with two engines: SQLite (one
// file, the default) and Redis (several server processes, one store). The
// server process itself keeps nothing that a restart would lose.
//
// Every call may throw StoreUnavailable: the store cannot be reached, or a
// write was not confirmed (by the disk, or by a replica) and so must not be
// acknowledged. The caller answers 503 and the client retries.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "periods.h"

namespace pfs {

struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Scores from here up rank as equal: on Redis a score is ordered as its bit
// pattern read as a double, and this is the largest finite one.
inline constexpr std::int64_t kRankCeiling = 0x7FEFFFFFFFFFFFFF;
inline std::int64_t rankKey(std::int64_t score) { return score < kRankCeiling ? score : kRankCeiling; }

struct Player {
    std::int64_t id = 0;
    std::string name;
    std::int64_t createdAt = 0;
    bool flagged = false;
    int devices = 0;
};

struct BoardRow {
    std::int64_t rank = 0;
    std::int64_t player = 0;
    std::string name;
    std::int64_t score = 0;
    std::int64_t postedAt = 0;
    bool flagged = false;
};

struct BoardPage {
    std::int64_t players = 0;  // players with a score in the period
    std::vector<BoardRow> rows;
};

enum class TokenState { unknown, expired, valid };

struct PostResult {
    std::int64_t accepted = 0;
    bool clamped = false;
    bool flagged = false;
    std::int64_t posts = 0;  // posts of the player on the board, each counted once
    std::array<std::int64_t, 3> best{};  // by kPeriods
    std::array<std::int64_t, 3> rank{};
};

struct PostRequest {
    std::int64_t player = 0;
    // When given, the post is stored only for a valid token of the player
    // (checked in the same round trip on Redis); `admit` is then called before
    // anything is stored, and may throw to refuse.
    std::string tokenHash;
    std::function<void()> admit;
    std::string board;
    std::int64_t score = 0;
    std::string idempotencyKey;
    std::string requestHash;  // what makes a replay the same post
    std::int64_t now = 0;
    std::array<PeriodSpan, 3> spans;  // by kPeriods, at `now`
    // The highest score plausible at `now` after the last accepted score and
    // its time (the player's creation, with 0, before the first post).
    std::function<std::int64_t(std::int64_t lastScore, std::int64_t lastAt)> bound;
    // The answer to remember for replays of this post.
    std::function<std::string(const PostResult&)> answer;
};

struct PostOutcome {
    enum class Kind { stored, replayed, mismatch, tokenUnknown, tokenExpired } kind = Kind::stored;
    PostResult result;       // stored
    std::string answer;      // the remembered answer (stored and replayed)
};

struct Unlock {
    std::int64_t unlockedAt = 0;
    bool first = false;
};

struct Achievement {
    std::string id;
    std::int64_t unlockedAt = 0;
};

struct SaveMeta {
    std::int64_t version = 0;
    std::int64_t writtenAt = 0;
    std::int64_t bytes = 0;
};

struct SaveVersion {
    SaveMeta meta;
    std::string body;
};

struct SaveWrite {
    enum class Kind { written, conflict, sameAsNewest } kind = Kind::written;
    SaveMeta meta;                 // the newest version after the call
};

inline constexpr int kSavesKept = 10;

class Store {
public:
    virtual ~Store() = default;
    virtual std::string engine() const = 0;  // "sqlite" or "redis"
    virtual void ping() = 0;

    // Sign-in.
    virtual void putChallenge(const std::string& challenge, const std::string& keyHex, std::int64_t expiresAt) = 0;
    // The key the challenge was issued to, if it is still valid; used up either way.
    virtual std::optional<std::string> takeChallenge(const std::string& challenge, std::int64_t now) = 0;
    virtual std::optional<std::int64_t> playerForKey(const std::string& keyHex) = 0;
    // A new player with this key; when the key was taken meanwhile, its player (created false).
    struct Created {
        std::int64_t player = 0;
        bool created = false;
    };
    virtual Created createPlayer(const std::string& keyHex, const std::string& name, const std::string& recoveryHash,
                                 std::int64_t now) = 0;
    // False when the key already belongs to a player.
    virtual bool addKey(std::int64_t player, const std::string& keyHex, std::int64_t now) = 0;
    virtual void putLinkCode(std::int64_t player, const std::string& codeHash, std::int64_t expiresAt) = 0;
    virtual std::optional<std::int64_t> takeLinkCode(const std::string& codeHash, std::int64_t now) = 0;
    virtual void setRecoveryCode(std::int64_t player, const std::string& codeHash) = 0;
    virtual std::optional<std::int64_t> takeRecoveryCode(const std::string& codeHash) = 0;
    virtual void putToken(std::int64_t player, const std::string& tokenHash, std::int64_t expiresAt) = 0;
    virtual TokenState checkToken(std::int64_t player, const std::string& tokenHash, std::int64_t now) = 0;
    virtual void dropToken(std::int64_t player, const std::string& tokenHash) = 0;

    // Players.
    virtual std::optional<Player> player(std::int64_t id) = 0;
    virtual void setName(std::int64_t id, const std::string& name) = 0;

    // Leaderboards.
    virtual PostOutcome postScore(const PostRequest& post) = 0;
    virtual BoardPage top(const std::string& board, const PeriodSpan& span, std::int64_t offset, std::int64_t limit) = 0;
    virtual std::optional<BoardRow> row(const std::string& board, const PeriodSpan& span, std::int64_t player) = 0;
    // Up to `count` rows above the player's and as many below, the player's included; empty when not ranked.
    virtual BoardPage around(const std::string& board, const PeriodSpan& span, std::int64_t player,
                             std::int64_t count) = 0;

    // Achievements.
    virtual Unlock unlock(std::int64_t player, const std::string& id, std::int64_t now) = 0;
    virtual std::vector<Achievement> achievements(std::int64_t player) = 0;  // oldest first

    // Cloud save. expectedVersion 0 asks for the first save.
    virtual SaveWrite putSave(std::int64_t player, std::int64_t expectedVersion, const std::string& body,
                              std::int64_t now) = 0;
    virtual std::optional<SaveVersion> save(std::int64_t player, std::int64_t version /* 0: newest */) = 0;
    virtual std::vector<SaveMeta> saveVersions(std::int64_t player) = 0;  // newest first
};

}  // namespace pfs
