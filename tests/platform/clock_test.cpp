#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/frame_pacer.h"
#include "platform/clock.h"
#include "platform/sdl/poll_clock.h"

namespace {

constexpr uint64_t kMs = 1000000;    // nanoseconds
constexpr uint64_t kReadCost = 200;  // of one clock read

// Simulated time, as a real machine spends it: every read of the clock costs a little and
// every sleep ends a little late, by 40 to 90 microseconds.
struct SimulatedTime {
    uint64_t now = 0;
    int reads = 0;
    int sleeps = 0;
    std::vector<uint64_t> sleepTargets;

    uint64_t LateWake() { return 40000 + (static_cast<uint64_t>(++sleeps) * 37000) % 50000; }
};
SimulatedTime sim;

uint64_t ReadSource() {
    ++sim.reads;
    const uint64_t t = sim.now;
    sim.now += kReadCost;
    return t;
}

PollClock pollClock(ReadSource, [](uint64_t when) {
    sim.sleepTargets.push_back(when);
    sim.now = std::max(sim.now, when) + sim.LateWake();
});
bool throttled = true;  // false: every read answered at once, as a plain clock would

void Restart(uint64_t at) {
    sim = SimulatedTime{};
    sim.now = at;
    pollClock.Interrupt();
    throttled = true;
}

std::vector<uint32_t> Reads(int count) {
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(pollClock.Read());
    return values;
}

}  // namespace

// The pacer in these tests runs on the clock under test and sleeps on simulated time.
namespace platform {
uint32_t Milliseconds() {
    return throttled ? pollClock.Read() : static_cast<uint32_t>(ReadSource() / kMs);
}
void Sleep(uint32_t milliseconds) {
    pollClock.Interrupt();
    sim.now += milliseconds * kMs + sim.LateWake();
}
// The wait the poll clock serves: where no sleep to a point in time is precise.
bool SleepUntil(uint32_t) { return false; }
}  // namespace platform

namespace {

TEST(PollClockTest, SixthReadOfOneMillisecondWaitsForTheNextAndAnswersIt) {
    Restart(5 * kMs + 300000);
    EXPECT_EQ(Reads(7), (std::vector<uint32_t>{5, 5, 5, 5, 5, 6, 6}));
    // One sleep, and the answer comes as the boundary passes; the new millisecond's reads
    // start a fresh count.
    EXPECT_EQ(sim.sleepTargets.size(), 1u);
    EXPECT_LE(sim.sleepTargets[0], 6 * kMs);
    EXPECT_LT(sim.now, 6 * kMs + 100000);
}

TEST(PollClockTest, WaitLearnsHowLateSleepsWakeAndAnswersAtTheBoundary) {
    Restart(0);
    uint64_t worstLateness = 0;
    for (int poll = 0; poll < 200; ++poll) {
        pollClock.Interrupt();
        Reads(PollClock::kFreeReads);
        const uint32_t answer = pollClock.Read();  // the one that waits
        const uint64_t lateness = sim.now - answer * kMs;
        if (poll >= 50) worstLateness = std::max(worstLateness, lateness);
    }
    // Sleeps overshoot by 40 to 90 us; once learnt, the answer comes within the spread.
    EXPECT_LT(worstLateness, 50000u);
}

TEST(PollClockTest, ReadsSeparatedByOtherPlatformCallsAreNeverDelayed) {
    Restart(9 * kMs);
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(Reads(PollClock::kFreeReads), (std::vector<uint32_t>(PollClock::kFreeReads, 9)));
        pollClock.Interrupt();
    }
    EXPECT_TRUE(sim.sleepTargets.empty());
}

TEST(PollClockTest, PollAcrossTheWrapAnswersZero) {
    Restart(((uint64_t{1} << 32) - 1) * kMs + 900000);
    const uint32_t last = 0xFFFFFFFFu;
    EXPECT_EQ(Reads(6), (std::vector<uint32_t>{last, last, last, last, last, 0}));
}

// The real pacer on the clock: its frames must keep to the times they have on a clock that
// never sleeps, with the frame-end reads undelayed, or the period would drift; and the
// poll must cost a handful of reads instead of tens of thousands.
TEST(PollClockTest, PacerStaysOnScheduleWithoutBurningTheCpu) {
    struct Run {
        std::vector<uint64_t> frameEnds;  // simulated time as each wait returns
        int reads = 0;
    };
    auto run = [](bool throttle) {
        Restart(1000 * kMs + 123456);
        throttled = throttle;
        app::FramePacer pacer;
        Run result;
        for (int frame = 0; frame < 300; ++frame) {
            // Work of every length within three milliseconds, so that frames start at
            // every phase of a millisecond; the loop's other platform calls end any poll.
            sim.now += (static_cast<uint64_t>(frame) * 377000) % (3 * kMs);
            pollClock.Interrupt();
            pacer.WaitNextFrame();
            result.frameEnds.push_back(sim.now);
        }
        result.reads = sim.reads;
        return result;
    };
    const Run plain = run(false);
    const Run polled = run(true);

    // Lateness at the end of a poll is never paid back: it adds to every frame, like work.
    // Waking at the boundary keeps it to microseconds; a plain sleep to the boundary lost
    // some 65 us a frame, 20 ms over these ten seconds.
    ASSERT_EQ(polled.frameEnds.size(), plain.frameEnds.size());
    for (size_t i = 0; i < plain.frameEnds.size(); ++i) {
        const int64_t apart = static_cast<int64_t>(polled.frameEnds[i] - plain.frameEnds[i]);
        ASSERT_LT(apart < 0 ? -apart : apart, 3000000) << "frame " << i;
    }
    // Time spent reading the clock, as a share of the run: the burn the rule exists to avoid.
    auto busy = [](const Run& r) {
        return static_cast<double>(r.reads) * kReadCost /
               static_cast<double>(r.frameEnds.back() - r.frameEnds.front());
    };
    EXPECT_LT(busy(polled), 0.002);
    EXPECT_GT(busy(plain), 0.05);
}

}  // namespace
