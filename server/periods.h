#pragma once

#include <cstdint>

// The board's periods, once for the server's code and its SQL: a day starts at 00:00 UTC, a
// week on Monday at 00:00 UTC (the first second of 1970 was a Thursday, three days after a
// Monday). The numbers are macros so that the statements can spell them.
#define KD_DAY_SECONDS 86400
#define KD_WEEK_SECONDS (7 * KD_DAY_SECONDS)
#define KD_WEEK_SHIFT (3 * KD_DAY_SECONDS)
#define KD_SQL_NUMBER_(x) #x
#define KD_SQL_NUMBER(x) KD_SQL_NUMBER_(x)
// The start of the week or day that holds the time in a row's "created".
#define KD_SQL_WEEK_START "created - (created + " KD_SQL_NUMBER(KD_WEEK_SHIFT) ") % " KD_SQL_NUMBER(KD_WEEK_SECONDS)
#define KD_SQL_DAY_START "created - created % " KD_SQL_NUMBER(KD_DAY_SECONDS)

namespace server {

constexpr int64_t kDaySeconds = KD_DAY_SECONDS;
constexpr int64_t kWeekSeconds = KD_WEEK_SECONDS;
constexpr int64_t kWeekShift = KD_WEEK_SHIFT;

}  // namespace server
