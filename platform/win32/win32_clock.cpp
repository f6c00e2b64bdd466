// The clock and the sleeps. Where the system has a high-resolution waitable timer (Windows 10
// from 1803 on), a wait is one sleep on it to the very start of its millisecond, and the
// clock is the performance counter's, whose millisecond boundaries the timer can be set to.
// Elsewhere the clock is the multimedia timer's and the caller polls it, as it always did.
#include <windows.h>
#include <mmsystem.h>

#include "platform/clock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {

namespace {

struct Clock {
    HANDLE timer = nullptr;  // null: no precise sleep, the clock is timeGetTime
    int64_t frequency = 0;   // of the performance counter, per second
};

const Clock& TheClock() {
    static const Clock clock = [] {
        Clock c;
        LARGE_INTEGER frequency = {};
        if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return c;
        c.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS);
        c.frequency = frequency.QuadPart;
        return c;
    }();
    return clock;
}

// The performance counter in 100 ns units, the waitable timer's.
int64_t Ticks(const Clock& clock) {
    LARGE_INTEGER count = {};
    QueryPerformanceCounter(&count);
    const int64_t f = clock.frequency;
    return count.QuadPart / f * 10000000 + count.QuadPart % f * 10000000 / f;
}

}  // namespace

uint32_t Milliseconds() {
    const Clock& clock = TheClock();
    if (clock.timer == nullptr) return timeGetTime();
    return static_cast<uint32_t>(Ticks(clock) / 10000);
}

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

bool SleepUntil(uint32_t milliseconds) {
    const Clock& clock = TheClock();
    if (clock.timer == nullptr) return false;
    const int64_t now = Ticks(clock);
    const int32_t ahead = static_cast<int32_t>(milliseconds - static_cast<uint32_t>(now / 10000));
    if (ahead <= 0) return true;
    // Relative (negative), to the start of the millisecond the clock will then read.
    LARGE_INTEGER due = {};
    due.QuadPart = -((now / 10000 + ahead) * 10000 - now);
    if (!SetWaitableTimer(clock.timer, &due, 0, nullptr, nullptr, FALSE)) return false;
    WaitForSingleObject(clock.timer, INFINITE);
    return true;
}

}  // namespace platform
