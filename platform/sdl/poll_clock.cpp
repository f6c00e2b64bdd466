#include "platform/sdl/poll_clock.h"

#include <utility>

namespace {
constexpr uint64_t kNanosPerMilli = 1000000;
}

PollClock::PollClock(Now now, SleepUntil sleepUntil)
    : now_(std::move(now)), sleepUntil_(std::move(sleepUntil)) {}

uint32_t PollClock::Read() {
    uint64_t ms = now_() / kNanosPerMilli;
    if (readsOfLast_ >= kFreeReads && ms == last_) {
        // Back-to-back reads of one millisecond: nothing new can be told before the next.
        sleepUntil_((ms + 1) * kNanosPerMilli);
        ms = now_() / kNanosPerMilli;
    }
    if (readsOfLast_ > 0 && ms == last_) {
        ++readsOfLast_;
    } else {
        last_ = ms;
        readsOfLast_ = 1;
    }
    return static_cast<uint32_t>(ms);
}
