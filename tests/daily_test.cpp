#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "replay/daily.h"
#include "replay/format.h"
#include "replay/recorder.h"
#include "replay/verify.h"

// The daily run's calendar and course, and its replays.
namespace {

struct DayCase {
    const char* date;
    uint32_t day;      // days since 1970-01-01
    uint32_t state;    // the day's generator state, as docs/replay.md defines it
};

// Around the ends that calendar code gets wrong: the epoch, month and year ends, leap days
// (2000 is one, 2100 is not), and the days this game's board runs on. The days and states
// were worked out apart from this code, from the function as docs/replay.md gives it.
const DayCase kDays[] = {
    {"1970-01-01", 0, 0xA327557Cu},
    {"1970-12-31", 364, 0xC8EA3276u},
    {"1971-01-01", 365, 0xBD7ADA47u},
    {"2000-02-28", 11015, 0x0E620E3Eu},
    {"2000-02-29", 11016, 0xF84B8487u},
    {"2000-03-01", 11017, 0xC4F81658u},
    {"2026-12-31", 20818, 0x56F45ED9u},
    {"2027-01-01", 20819, 0x3CBBD2A8u},
    {"2027-01-05", 20823, 0x56EEBCDCu},
    {"2027-01-31", 20849, 0xAEF20D89u},
    {"2027-02-01", 20850, 0x19DE53C1u},
    {"2028-02-29", 21243, 0x737BA8A8u},
    {"2100-02-28", 47540, 0x4ECED926u},
    {"2100-03-01", 47541, 0x6205477Cu},
    {"9999-12-31", 2932896, 0xDFCF6AE8u},
};

TEST(DailyCalendar, DatesAndDayNumbersGoBothWays) {
    for (const DayCase& c : kDays) {
        replay::Date date;
        ASSERT_TRUE(replay::ParseDate(c.date, &date)) << c.date;
        EXPECT_EQ(replay::DayNumber(date), c.day) << c.date;
        EXPECT_EQ(replay::DateOfDay(c.day), date) << c.date;
        EXPECT_EQ(replay::FormatDate(date), c.date);
    }
}

TEST(DailyCalendar, TheUtcDayTurnsAtMidnight) {
    const int64_t jan5 = int64_t{20823} * 86400;  // 2027-01-05 00:00:00 UTC
    EXPECT_EQ(replay::DayOfUnixTime(jan5 - 1), 20822u) << "23:59:59 is still the day before";
    EXPECT_EQ(replay::DayOfUnixTime(jan5), 20823u);
    EXPECT_EQ(replay::DayOfUnixTime(jan5 + 86399), 20823u);
    EXPECT_EQ(replay::DayOfUnixTime(jan5 + 86400), 20824u);
    EXPECT_EQ(replay::DayOfUnixTime(-5), 0u);
}

TEST(DailyCalendar, OnlyRealDaysInTheirOneSpellingAreRead) {
    for (const char* bad : {"2027-02-29", "2100-02-29", "2027-13-01", "2027-00-10", "2027-01-00", "2027-04-31",
                            "1969-12-31", "27-01-05", "2027-1-5", "2027/01/05", "2027-01-05 ", "+027-01-05",
                            "2027-01-0x", ""}) {
        replay::Date date;
        EXPECT_FALSE(replay::ParseDate(bad, &date)) << bad;
    }
}

// The function is fixed for good: changing it would move every player's course of a day, and
// every daily replay kept would stop being that day's.
TEST(DailyCourse, EachDayHasItsOwnFixedState) {
    for (const DayCase& c : kDays) EXPECT_EQ(replay::DailyState(c.day), c.state) << c.date;
}

replay::Replay DailyGame(uint32_t day, uint32_t startState) {
    replay::Replay r = replay::PlayRecorded(startState, [](uint32_t, const game::State&) { return uint16_t{0}; }, "test");
    r.flags |= replay::kDaily;
    r.formatVersion = replay::kDailyFormatVersion;
    r.day = day;
    return r;
}

TEST(DailyReplay, IsWrittenInFormatTwoWithItsDayAndVerifies) {
    const replay::Replay played = DailyGame(20823, replay::DailyState(20823));
    const std::string bytes = replay::Encode(played);
    EXPECT_EQ(bytes[4], 2) << "format 2";
    replay::Replay decoded;
    std::string why;
    ASSERT_TRUE(replay::Decode(bytes, &decoded, &why)) << why;
    EXPECT_EQ(decoded, played);
    const replay::Verification v = replay::Verify(bytes);
    EXPECT_EQ(v.verdict, replay::Verdict::Verified) << v.reason;
    EXPECT_TRUE(v.daily);
    EXPECT_EQ(v.day, 20823u);
}

TEST(DailyReplay, AnotherDaysCourseClaimedForADayIsAMismatch) {
    // Yesterday's trees, played well, claimed as today's.
    const replay::Verification v = replay::Verify(replay::Encode(DailyGame(20823, replay::DailyState(20822))));
    EXPECT_EQ(v.verdict, replay::Verdict::Mismatch);
    EXPECT_EQ(v.reason, "not the course of 2027-01-05");
}

TEST(DailyReplay, TheDayIsThereExactlyWhenTheRunIsDaily) {
    // An ordinary game stays format 1, byte for byte as before.
    replay::Replay ordinary = replay::PlayRecorded(1, [](uint32_t, const game::State&) { return uint16_t{0}; }, "test");
    std::string bytes = replay::Encode(ordinary);
    EXPECT_EQ(bytes[4], 1);
    // The daily flag set by hand in a format-1 file (CRC mended): no day to say which course.
    std::string forged = bytes;
    const size_t flagsAt = 4 + 2 + 2 + 1 + ordinary.gameVersion.size() + 4;
    forged[flagsAt] = static_cast<char>(forged[flagsAt] | replay::kDaily);
    const uint32_t crc = replay::Crc32(reinterpret_cast<const uint8_t*>(forged.data()), forged.size() - 4);
    for (int i = 0; i < 4; ++i) forged[forged.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
    replay::Replay decoded;
    std::string why;
    EXPECT_FALSE(replay::Decode(forged, &decoded, &why));
    EXPECT_EQ(why, "damaged (daily flag and format 1)");
}

}  // namespace
