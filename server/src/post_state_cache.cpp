/*
 * Remembers board states per player and board in hash maps split into shards, each with its own
 * mutex, so that posts of different players seldom wait for each other. get, put and forget all
 * pick the shard by player and lock it before touching its map; get returns a copy.
 */
#include "post_state_cache.h"

#include <algorithm>

namespace pfs {

PostStateCache::PostStateCache(std::size_t capacity) : perShard_(std::max<std::size_t>(1, capacity / kShards)) {}

PostStateCache::Shard& PostStateCache::shardOf(std::int64_t player) {
    // The unsigned cast keeps the index in range even for a negative player.
    return shards_[static_cast<std::uint64_t>(player) % kShards];
}

std::string PostStateCache::keyOf(std::int64_t player, const std::string& board) {
    // The digits of the number contain no newline, so two different pairs cannot share a key.
    return std::to_string(player) + "\n" + board;
}

std::optional<PostState> PostStateCache::get(std::int64_t player, const std::string& board) {
    Shard& shard = shardOf(player);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.states.find(keyOf(player, board));
    if (it == shard.states.end()) return std::nullopt;
    return it->second;
}

void PostStateCache::put(std::int64_t player, const std::string& board, const PostState& state) {
    Shard& shard = shardOf(player);
    std::lock_guard lock(shard.mutex);
    // Full: start over rather than track ages; a forgotten state costs one round trip.
    if (shard.states.size() >= perShard_) shard.states.clear();
    shard.states.insert_or_assign(keyOf(player, board), state);
}

void PostStateCache::forget(std::int64_t player, const std::string& board) {
    Shard& shard = shardOf(player);
    std::lock_guard lock(shard.mutex);
    shard.states.erase(keyOf(player, board));
}

}  // namespace pfs
