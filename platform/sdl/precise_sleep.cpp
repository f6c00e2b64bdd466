#include "platform/sdl/precise_sleep.h"

#include <chrono>

#if defined(__linux__)
#include <sys/prctl.h>
#include <time.h>
#endif

namespace precise_sleep {

namespace {
constexpr uint64_t kNanosPerSecond = 1000000000;
}

uint64_t Now() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Available() {
#if defined(__linux__)
    return true;
#else
    return false;
#endif
}

bool SleepUntil(uint64_t when) {
#if defined(__linux__)
    // steady_clock is CLOCK_MONOTONIC here. An absolute time, so that the time spent getting
    // into the sleep is not added to it.
    // By default a sleep may end up to 50 us late, so that the kernel can wake several
    // sleepers at once; this one's lateness would count as the frame's work.
    static const bool tight = prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
    (void)tight;
    timespec at{};
    at.tv_sec = static_cast<time_t>(when / kNanosPerSecond);
    at.tv_nsec = static_cast<long>(when % kNanosPerSecond);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    return true;
#else
    (void)when;
    (void)kNanosPerSecond;
    return false;
#endif
}

}  // namespace precise_sleep
