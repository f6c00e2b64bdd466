#pragma once

#include <cstdint>

// The monotonic clock in nanoseconds, and a sleep to a point on it in one wake-up where the
// system has one (Linux: clock_nanosleep to an absolute time). Both on the clock that
// std::chrono::steady_clock reads.
namespace precise_sleep {

uint64_t Now();

// Whether SleepUntil sleeps.
bool Available();

// Sleeps until the clock reads `when` or later and returns true; false at once where the
// system cannot. A signal may end the sleep early: the caller looks at the clock anyway.
bool SleepUntil(uint64_t when);

}  // namespace precise_sleep
