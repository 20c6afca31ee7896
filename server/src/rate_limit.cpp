/*
 * Decides per key whether one more request may pass, refilling buckets on demand instead of by a
 * timer. allow credits the time since the key's last call, then takes a token or works out the
 * wait. A new key that meets a full table has dropIdle make room first, under the mutex allow
 * already holds.
 */
#include "rate_limit.h"

#include <algorithm>
#include <cmath>

namespace pfs {

RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxBuckets)
    : perSecond_(perSecond), burst_(std::max(burst, 1.0)), maxBuckets_(maxBuckets) {}

bool RateLimiter::allow(const std::string& key, int& retryAfter) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxBuckets_) dropIdle(now);
        it = buckets_.emplace(key, Bucket{burst_, now}).first;
    }
    Bucket& b = it->second;
    const double elapsed = std::chrono::duration<double>(now - b.last).count();
    // At 5 per second and burst 30, a bucket left with 12 tokens holds 22 after 2 seconds and
    // stops at 30.
    b.tokens = std::min(burst_, b.tokens + elapsed * perSecond_);
    b.last = now;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    const double wait = perSecond_ > 0 ? (1.0 - b.tokens) / perSecond_ : 3600.0;
    // With 0.2 tokens left at 0.5 per second the wait is 1.6 seconds, rounded up to 2.
    retryAfter = static_cast<int>(std::clamp(std::ceil(wait), 1.0, 3600.0));
    return false;
}

// Full buckets untouched for a while carry no information: drop those first,
// then the oldest half if that was not enough.
void RateLimiter::dropIdle(std::chrono::steady_clock::time_point now) {
    const double refill = perSecond_ > 0 ? burst_ / perSecond_ : 3600.0;
    std::erase_if(buckets_, [&](const auto& entry) {
        return std::chrono::duration<double>(now - entry.second.last).count() > refill;
    });
    if (buckets_.size() < maxBuckets_) return;
    std::vector<std::chrono::steady_clock::time_point> times;
    times.reserve(buckets_.size());
    for (const auto& [key, bucket] : buckets_) times.push_back(bucket.last);
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
    const auto cut = times[times.size() / 2];
    // Buckets tied with the median go too, so this can remove more than half.
    std::erase_if(buckets_, [&](const auto& entry) { return entry.second.last <= cut; });
}

}  // namespace pfs
