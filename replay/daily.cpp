/*
 * Converts between calendar dates, their YYYY-MM-DD text and day numbers counted from 1970-01-01,
 * and turns a day number into a scrambled 32-bit state. Text enters through ParseDate, which
 * checks it against the calendar; clock time enters through DayOfUnixTime. DayNumber and DateOfDay
 * undo each other for valid dates from 1970 on. Nothing is kept between calls, so they may come in
 * any order.
 */
#include "replay/daily.h"

#include <cstdio>

namespace replay {

namespace {

bool Leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table unchecked.
int32_t MonthLength(int32_t y, int32_t m) {
    static const int32_t kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : kLength[m - 1];
}

// Days from 1970-01-01 to the civil date (the well-known era arithmetic: March-based years
// of 400-year eras, so that the leap day ends a year).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count from 0000-03-01 to 1970-01-01, so that 1970-01-01 gives 0.
    return era * 146097 + doe - 719468;
}

constexpr uint32_t kLastDay = 2932896;  // 9999-12-31

}  // namespace

uint32_t DayNumber(const Date& date) { return static_cast<uint32_t>(DaysFromCivil(date.year, date.month, date.day)); }

Date DateOfDay(uint32_t dayNumber) {
    const int64_t z = static_cast<int64_t>(dayNumber) + 719468;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections keep a leap day in its own year: doe 1460 gives 1459 / 365 = 3, where plain
    // division would give 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    Date date;
    // January and February close a March-based year, so they belong to the next civil one.
    date.year = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
    date.month = static_cast<int32_t>(m);
    date.day = static_cast<int32_t>(d);
    return date;
}

uint32_t DayOfUnixTime(int64_t seconds) { return seconds < 0 ? 0 : static_cast<uint32_t>(seconds / 86400); }

// On failure *date is left untouched.
bool ParseDate(const std::string& text, Date* date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int32_t parts[3] = {0, 0, 0};
    const size_t at[3] = {0, 5, 8};
    const size_t width[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (size_t k = 0; k < width[i]; ++k) {
            const char c = text[at[i] + k];
            if (c < '0' || c > '9') return false;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    }
    const Date parsed{parts[0], parts[1], parts[2]};
    // The month is tested before MonthLength uses it as an index.
    if (parsed.year < 1970 || parsed.month < 1 || parsed.month > 12 || parsed.day < 1 ||
        parsed.day > MonthLength(parsed.year, parsed.month)) {
        return false;
    }
    if (DayNumber(parsed) > kLastDay) return false;
    *date = parsed;
    return true;
}

std::string FormatDate(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year), static_cast<int>(date.month),
                  static_cast<int>(date.day));
    return text;
}

// Distinct days never share a state.
uint32_t DailyState(uint32_t dayNumber) {
    // The day spread over all 32 bits (the finaliser of MurmurHash3, a bijection), from a
    // constant of the game's own: neighbouring days get unrelated courses.
    uint32_t h = dayNumber ^ 0x4B444159u;  // "KDAY"
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace replay
