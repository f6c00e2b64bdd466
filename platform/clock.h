#pragma once

#include <cstdint>
#include <string>

// The clock and the sleeps the frame pacer waits with, and the local date for files' names.
namespace platform {

// Milliseconds from an arbitrary start; wraps at 2^32.
uint32_t Milliseconds();
void Sleep(uint32_t milliseconds);
// Sleeps until Milliseconds() reads `milliseconds` or later (a time already past returns at
// once; at most 2^31 ms ahead) and returns true: one wake-up, where the system can sleep to
// a point in time that precisely. Where it cannot, returns false at once, and the caller
// waits with Sleep and the clock instead.
bool SleepUntil(uint32_t milliseconds);

// The local date and time as "YYYYMMDD-HHMMSS", for names of files kept by date.
std::string LocalTimeText();
// Seconds since 1970-01-01 00:00 UTC, for the day of a daily run; 0 where there is no calendar.
int64_t UtcSeconds();

}  // namespace platform
