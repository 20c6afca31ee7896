#pragma once
// What a server process last read or wrote of a player's board state, so that
// the next post of that player can go to Redis in one round trip instead of
// two. It is a guess, never the truth: the post script stores only when the
// state in Redis is still the one remembered here (the same post count, the
// same flag, the token still valid), and otherwise the post reads afresh. So a
// restart, another server node or a full cache costs a round trip, nothing else.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pfs {

struct PostState {
    std::int64_t last = 0;
    std::int64_t lastAt = 0;  // of the last post, or the player's creation before the first
    std::int64_t posts = 0;
    std::array<std::string, 3> periodId{};  // by kPeriods; "" for none yet
    std::array<std::int64_t, 3> best{};
    bool flagged = false;
    std::string tokenHash;  // the token seen valid with this state
    std::int64_t tokenExpires = 0;
};

class PostStateCache {
public:
    explicit PostStateCache(std::size_t capacity = 1 << 18);

    std::optional<PostState> get(std::int64_t player, const std::string& board);
    void put(std::int64_t player, const std::string& board, const PostState& state);
    void forget(std::int64_t player, const std::string& board);

private:
    static constexpr std::size_t kShards = 32;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, PostState> states;
    };
    Shard& shardOf(std::int64_t player);
    static std::string keyOf(std::int64_t player, const std::string& board);

    std::array<Shard, kShards> shards_;
    std::size_t perShard_;
};

}  // namespace pfs
