#pragma once
// Token buckets per player and per address, kept by each server process. The
// table is bounded: past its size the buckets idle longest are dropped (a
// dropped bucket comes back full, which only errs towards letting through).
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace pfs {

class RateLimiter {
public:
    RateLimiter(double perSecond, double burst, std::size_t maxBuckets = 100000);

    // True when the key may send one more request now; otherwise false and
    // the seconds until it may (at least 1), in retryAfter.
    bool allow(const std::string& key, int& retryAfter);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    void dropIdle(std::chrono::steady_clock::time_point now);

    double perSecond_;
    double burst_;
    std::size_t maxBuckets_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace pfs
