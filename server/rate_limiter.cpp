/*
 * Decides whether a post from an address may go ahead, by a refilling token bucket and a sliding
 * list of the last minute's posts, both of which must agree. One mutex covers the buckets and the
 * call counter, and the idle sweep runs inside an admitting call with that mutex already held.
 */
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr uint64_t kSweepEvery = 4096;  // calls between sweeps of idle addresses

uint32_t SecondsFor(int64_t ms) { return static_cast<uint32_t>(std::max<int64_t>(1, (ms + 999) / 1000)); }

}  // namespace

uint32_t RateLimiter::Admit(const std::string& address, int64_t nowMs) {
    if (limits_.perMinute == 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (++calls_ % kSweepEvery == 0) ForgetIdle(nowMs);

    const double msPerToken = static_cast<double>(kMinuteMs) / limits_.perMinute;
    auto found = buckets_.find(address);
    if (found == buckets_.end()) {
        found = buckets_.emplace(address, Bucket{}).first;
        found->second.tokens = limits_.burst;
        found->second.lastMs = nowMs;
    }
    Bucket& b = found->second;
    // Tokens refill in fractions up to the burst: at 6 a minute, 5000 ms adds 0.5. A refused call
    // stores the refill too, so asking early loses nothing.
    b.tokens = std::min<double>(limits_.burst, b.tokens + (nowMs - b.lastMs) / msPerToken);
    b.lastMs = nowMs;
    while (!b.recentMs.empty() && b.recentMs.front() <= nowMs - kMinuteMs) b.recentMs.pop_front();

    int64_t waitMs = 0;
    if (b.tokens < 1) waitMs = static_cast<int64_t>(std::ceil((1 - b.tokens) * msPerToken));
    if (b.recentMs.size() >= limits_.perMinute) waitMs = std::max(waitMs, b.recentMs.front() + kMinuteMs - nowMs);
    if (waitMs > 0) return SecondsFor(waitMs);

    b.tokens -= 1;
    b.recentMs.push_back(nowMs);
    return 0;
}

size_t RateLimiter::TrackedAddresses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return buckets_.size();
}

// An address with a full bucket and no post in the last minute is as good as new.
void RateLimiter::ForgetIdle(int64_t nowMs) {
    // With the default limits 60000 * 3 / 6 = 30000 ms, so the whole minute decides. Dividing by
    // perMinute needs Admit's early return for 0.
    const int64_t refillMs = kMinuteMs * limits_.burst / limits_.perMinute;
    const int64_t idleMs = std::max(kMinuteMs, refillMs);
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        bool idle = it->second.recentMs.empty() || it->second.recentMs.back() <= nowMs - kMinuteMs;
        if (idle && nowMs - it->second.lastMs >= idleMs) {
            it = buckets_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace server
