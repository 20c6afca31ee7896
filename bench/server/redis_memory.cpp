// Memory per player on Redis: fills a Redis through the server's own store
// code (a player, a sign-in token, a post on all three boards each) and reads
// used_memory before and after.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <hiredis.h>

#include "identity.h"
#include "periods.h"
#include "redis_store.h"

namespace {

// Searches the INFO text for the field with its colon, so that used_memory_rss and its like don't
// match. The 12 skips the field's name, and stoll stops at the line end. Without the field the
// result is 0.
std::int64_t usedMemory(pfs::RedisLink& link) {
    auto lease = link.lease();
    const std::string info = lease.run({"INFO", "memory"}).text();
    const auto at = info.find("used_memory:");
    return at == std::string::npos ? 0 : std::stoll(info.substr(at + 12));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || !pfs::initIdentity()) {
        std::cerr << "usage: pfand_bench_redis_memory HOST PORT PLAYERS\n";
        return 2;
    }
    pfs::RedisLink::Options options;
    options.primary = {argv[1], std::stoi(argv[2])};
    options.connections = 64;
    const int players = std::stoi(argv[3]);
    pfs::RedisStore store(options);
    pfs::RedisLink probe(options);
    const std::int64_t before = usedMemory(probe);
    const auto started = std::chrono::steady_clock::now();
    constexpr int kThreads = 32;
    // Threads draw player numbers from this counter, so each number is used once and a slow thread
    // doesn't hold back the rest.
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < players; i = next++) {
                // Times spread over 3600 consecutive seconds, so player 3600 shares the second of
                // player 0.
                const std::int64_t now = 1767225600 + i % 3600;
                unsigned char key[32] = {};
                // The number goes into the key's first four bytes, lowest first: player 258 starts
                // 02 01 00 00. Keys thus differ within a run and repeat in the next.
                for (int b = 0; b < 4; ++b) key[b] = static_cast<unsigned char>(i >> (8 * b));
                const std::string keyHex = pfs::hexText(key, sizeof key);
                const auto made = store.createPlayer(keyHex, "Player", pfs::secretHash(keyHex + "r"), now);
                store.putToken(made.player, pfs::secretHash(pfs::newToken(made.player)), now + 30 * 86400);
                pfs::PostRequest post;
                post.player = made.player;
                post.board = "LB_MOST_MONEY_0001";
                post.score = 1000 + i;
                post.idempotencyKey = "fill-";
                post.idempotencyKey += std::to_string(i);
                post.requestHash = "h";
                post.now = now;
                for (std::size_t p = 0; p < pfs::kPeriods.size(); ++p) post.spans[p] = pfs::periodAt(pfs::kPeriods[p], now);
                // Returns the largest 64-bit value whatever the arguments, so this bound lies
                // above every score posted here.
                post.bound = [](std::int64_t, std::int64_t) { return INT64_MAX; };
                // The same text for every player, so the answer's length doesn't vary between
                // them.
                post.answer = [](const pfs::PostResult&) {
                    return std::string(R"({"score":"1000","accepted":"1000","clamped":false,"flagged":false,"posts":1,"best":{"all":"1000","week":"1000","day":"1000"},"rank":{"all":1,"week":1,"day":1}})");
                };
                store.postScore(post);
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::int64_t after = usedMemory(probe);
    // Growth shared out evenly over the players. At 1000 bytes each, the line below prints 954 MB
    // per million, a MB being 1024 * 1024 bytes.
    const double perPlayer = static_cast<double>(after - before) / players;
    std::printf("players=%d seconds=%.1f used_memory_before=%lld after=%lld bytes_per_player=%.0f MB_per_million=%.0f\n",
                players, seconds, static_cast<long long>(before), static_cast<long long>(after), perPlayer,
                perPlayer * 1e6 / (1024.0 * 1024.0));
    // A day later the posts' idempotency records have expired: what stays.
    {
        auto lease = probe.lease();
        std::string cursor = "0";
        // SCAN starts at cursor 0 and is finished when it hands 0 back. COUNT is only a hint of
        // the work per call and MATCH filters afterwards, so a page can be empty midway; the loop
        // must test the cursor, not the keys.
        do {
            pfs::RedisReply page = lease.run({"SCAN", cursor, "MATCH", "*:idem:*", "COUNT", "10000"});
            cursor = page.textAt(0);
            const redisReply* keys = page.at(1);
            pfs::Command unlink{"UNLINK"};
            for (std::size_t i = 0; keys && i < keys->elements; ++i) unlink.push_back(pfs::replyText(keys->element[i]));
            // The command name is the first element, so a size of 1 means no key matched, and
            // UNLINK without keys is an error.
            if (unlink.size() > 1) lease.run(unlink);
        } while (cursor != "0");
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // UNLINK frees in the background
    // Compared with the same starting value as before, so both printed figures count from the
    // state ahead of the fill.
    const std::int64_t steady = usedMemory(probe);
    const double steadyPerPlayer = static_cast<double>(steady - before) / players;
    std::printf("without the day's idempotency records: bytes_per_player=%.0f MB_per_million=%.0f\n", steadyPerPlayer,
                steadyPerPlayer * 1e6 / (1024.0 * 1024.0));
    return 0;
}
