#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

// Posts allowed from one address: a burst of a few, then a steady rate, and never more than
// a minute's worth in any minute. Kept in memory only: no address is ever written down.
namespace server {

struct RateLimits {
    uint32_t perMinute = 6;  // 0: no limit
    uint32_t burst = 3;
};

class RateLimiter {
public:
    explicit RateLimiter(RateLimits limits) : limits_(limits) {}

    // 0 when a post from this address may go ahead now (and counts it); otherwise the
    // seconds to wait, at least 1. nowMs: a steady clock in milliseconds.
    uint32_t Admit(const std::string& address, int64_t nowMs);

    size_t TrackedAddresses();

private:
    struct Bucket {
        double tokens = 0;
        int64_t lastMs = 0;
        std::deque<int64_t> recentMs;  // the posts of the last minute
    };
    void ForgetIdle(int64_t nowMs);

    RateLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    uint64_t calls_ = 0;
};

}  // namespace server
