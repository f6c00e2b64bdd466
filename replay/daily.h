#pragma once

#include <cstdint>
#include <string>

// The daily run: one course a day for every player, its generator state made from the UTC
// date by one function (docs/replay.md), so that the game, the runner, the server and the
// page all start the same day's course from the same state.
namespace replay {

// A day of the proleptic Gregorian calendar, counted in UTC.
struct Date {
    int32_t year = 1970;
    int32_t month = 1;  // 1 to 12
    int32_t day = 1;    // 1 to the month's length
    bool operator==(const Date& o) const { return year == o.year && month == o.month && day == o.day; }
};

// Days since 1970-01-01 (day 0). Dates from 1970 to 9999 only.
uint32_t DayNumber(const Date& date);
Date DateOfDay(uint32_t dayNumber);
// The UTC day of a moment in seconds since 1970-01-01 00:00:00 UTC (0 before it).
uint32_t DayOfUnixTime(int64_t seconds);

// "YYYY-MM-DD" exactly, a real day from 1970-01-01 to 9999-12-31; false for anything else.
bool ParseDate(const std::string& text, Date* date);
std::string FormatDate(const Date& date);

// The generator's state at the start of that day's daily run.
uint32_t DailyState(uint32_t dayNumber);

}  // namespace replay
