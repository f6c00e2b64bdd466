/*
 * Holds each address to two limits at once: a token bucket for bursts and a ring of recent post
 * times for the sliding minute. Buckets live in a list ordered by last use, with a map of
 * iterators into it; both change together under one mutex. A refused call refreshes its bucket but
 * spends no token and records no time.
 */
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;

// Rounds up, so that a caller who waits this long is not early: 1001 ms gives 2.
uint32_t SecondsFor(int64_t ms) { return static_cast<uint32_t>(std::max<int64_t>(1, (ms + 999) / 1000)); }

}  // namespace

RateLimiter::RateLimiter(RateLimits limits) : limits_(limits), idleMs_(kMinuteMs) {
    if (limits_.addresses == 0) limits_.addresses = 1;
    // The longer of a minute and a full refill: a burst of 12 at 6 a minute takes 120000 ms.
    if (limits_.perMinute) idleMs_ = std::max(kMinuteMs, kMinuteMs * limits_.burst / limits_.perMinute);
    byAddress_.reserve(std::min<uint32_t>(limits_.addresses, 1u << 16));
}

uint32_t RateLimiter::Admit(const std::string& address, int64_t nowMs) {
    if (limits_.perMinute == 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // Addresses gone quiet are as good as new: the least recently seen are at the back.
    while (!lru_.empty() && nowMs - lru_.back().lastMs >= idleMs_) {
        byAddress_.erase(lru_.back().address);
        lru_.pop_back();
    }

    const double msPerToken = static_cast<double>(kMinuteMs) / limits_.perMinute;
    auto found = byAddress_.find(address);
    if (found == byAddress_.end()) {
        if (lru_.size() >= limits_.addresses) {
            // The map entry goes first, since its key is read from the bucket about to be
            // destroyed.
            byAddress_.erase(lru_.back().address);
            lru_.pop_back();
        }
        lru_.emplace_front();
        Bucket& fresh = lru_.front();
        fresh.address = address;
        fresh.tokens = limits_.burst;
        fresh.lastMs = nowMs;
        found = byAddress_.emplace(address, lru_.begin()).first;
    } else if (found->second != lru_.begin()) {
        // Splicing moves the node itself, so the iterators in the map stay valid.
        lru_.splice(lru_.begin(), lru_, found->second);
    }
    Bucket& b = *found->second;
    b.tokens = std::min<double>(limits_.burst, b.tokens + (nowMs - b.lastMs) / msPerToken);
    b.lastMs = nowMs;
    const size_t perMinute = limits_.perMinute;
    while (b.count && b.recentMs[b.head] <= nowMs - kMinuteMs) {
        b.head = (b.head + 1) % b.recentMs.size();
        --b.count;
    }

    int64_t waitMs = 0;
    // At 6 a minute a token takes 10000 ms, so 0.25 tokens means waiting 7500 ms, reported as 8
    // seconds.
    if (b.tokens < 1) waitMs = static_cast<int64_t>(std::ceil((1 - b.tokens) * msPerToken));
    if (b.count >= perMinute) waitMs = std::max(waitMs, b.recentMs[b.head] + kMinuteMs - nowMs);
    if (waitMs > 0) return SecondsFor(waitMs);

    b.tokens -= 1;
    // Also true of a new bucket, whose ring is empty. At 6 a minute the sizes run 1, 2, 4, 6.
    if (b.count == b.recentMs.size()) {
        // The ring grows with the posts it must remember, up to a minute's worth.
        std::rotate(b.recentMs.begin(), b.recentMs.begin() + static_cast<std::ptrdiff_t>(b.head), b.recentMs.end());
        b.head = 0;
        b.recentMs.resize(std::min(perMinute, std::max<size_t>(1, b.count * 2)));
    }
    b.recentMs[(b.head + b.count) % b.recentMs.size()] = nowMs;
    ++b.count;
    return 0;
}

size_t RateLimiter::TrackedAddresses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lru_.size();
}

}  // namespace server
