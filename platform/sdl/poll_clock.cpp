#include "platform/sdl/poll_clock.h"

#include <algorithm>
#include <utility>

namespace {
constexpr uint64_t kNanosPerMilli = 1000000;
// A sleep that came back very late (the thread was preempted) says little about the next
// one; counting it whole would have every later wait spin for that long.
constexpr int64_t kMaxOversleep = 200000;
}  // namespace

PollClock::PollClock(Now now, SleepUntil sleepUntil)
    : now_(std::move(now)), sleepUntil_(std::move(sleepUntil)) {}

uint64_t PollClock::WaitForBoundary(uint64_t now, uint64_t boundary) {
    const uint64_t wake =
        boundary - std::min<uint64_t>(static_cast<uint64_t>(oversleep_), boundary);
    if (wake > now) {
        sleepUntil_(wake);
        now = now_();
        const int64_t late =
            std::min<int64_t>(now > wake ? static_cast<int64_t>(now - wake) : 0, kMaxOversleep);
        oversleep_ += (late - oversleep_) / 8;
    }
    while (now < boundary) now = now_();  // the last few microseconds
    return now;
}

uint32_t PollClock::Read() {
    uint64_t now = now_();
    uint64_t ms = now / kNanosPerMilli;
    if (readsOfLast_ >= kFreeReads && ms == last_) {
        // Back-to-back reads of one millisecond: nothing new can be told before the next.
        now = WaitForBoundary(now, (ms + 1) * kNanosPerMilli);
        ms = now / kNanosPerMilli;
    }
    if (readsOfLast_ > 0 && ms == last_) {
        ++readsOfLast_;
    } else {
        last_ = ms;
        readsOfLast_ = 1;
    }
    return static_cast<uint32_t>(ms);
}
