#pragma once
// The store for more than one machine: one Redis (a primary with replicas and
// Sentinels, or a single node) shared by any number of server processes.
//
// Layout: everything of one player shares the hash slot of "{p:ID}" (profile,
// keys, tokens, per-board state, idempotency keys, achievements, saves); the
// boards are sorted sets, one key per board and period, raised with ZADD GT;
// global indexes (public key, codes, challenges) are small strings. A sorted
// set orders doubles: a score enters as its 64-bit pattern read as a double,
// which orders exactly like the integer up to kRankCeiling; the exact score is
// kept in the player's board state.
#include <memory>

#include "post_state_cache.h"
#include "redis_link.h"
#include "store.h"

namespace pfs {

class RedisStore final : public Store {
public:
    explicit RedisStore(RedisLink::Options options);
    ~RedisStore() override;

    std::string engine() const override { return "redis"; }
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

    // The sorted-set score of a 64-bit score, as the text ZADD takes.
    static std::string sortedSetScore(std::int64_t score);

    RedisLink& link() { return link_; }

private:
    std::vector<BoardRow> rowsOf(RedisLink::Lease& lease, const std::string& board, const PeriodSpan& span,
                                 const RedisReply& members);
    struct PostPlan {
        PostResult result;
        Command script;
    };
    PostPlan planPost(const PostRequest& post, PostState& state, bool checked) const;
    RedisReply runPost(RedisLink::Lease& lease, Command& script);
    PostOutcome finishPost(RedisLink::Lease& lease, const PostRequest& post, const PostPlan& plan, const RedisReply& ranks,
                           const PostState& after);

    RedisLink link_;
    std::string scriptSha_;  // of the post script, for EVALSHA
    PostStateCache postStates_;
};

}  // namespace pfs
