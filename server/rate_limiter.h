#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Posts allowed from one address: a burst of a few, then a steady rate, and never more than
// a minute's worth in any minute. Kept in memory only: no address is ever written down.
// At most a fixed number of addresses are held; past that the one seen longest ago is
// forgotten, so that a flood of addresses costs a bounded amount of memory.
namespace server {

struct RateLimits {
    uint32_t perMinute = 6;  // 0: no limit
    uint32_t burst = 3;
    uint32_t addresses = 50000;  // addresses held at once
};

class RateLimiter {
public:
    explicit RateLimiter(RateLimits limits);

    // 0 when a post from this address may go ahead now (and counts it); otherwise the
    // seconds to wait, at least 1. nowMs: a steady clock in milliseconds.
    uint32_t Admit(const std::string& address, int64_t nowMs);

    size_t TrackedAddresses();

private:
    struct Bucket {
        std::string address;
        double tokens = 0;
        int64_t lastMs = 0;
        // The times of the last perMinute posts, oldest at head, as a ring.
        std::vector<int64_t> recentMs;
        size_t head = 0, count = 0;
    };
    using Lru = std::list<Bucket>;  // the most recently seen first

    RateLimits limits_;
    int64_t idleMs_;  // a bucket left this long is full and has no post in its minute
    std::mutex mutex_;
    Lru lru_;
    std::unordered_map<std::string, Lru::iterator> byAddress_;
};

}  // namespace server
