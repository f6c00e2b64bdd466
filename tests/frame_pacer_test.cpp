#include <gtest/gtest.h>

#include <vector>

#include "app/frame_pacer.h"
#include "tests/fake_platform.h"

namespace {

using app::FramePacer;

// Runs frames with the given work (ms spent before each call) and returns how long each
// call waited.
std::vector<uint32_t> Waits(FramePacer& pacer, const std::vector<uint32_t>& work) {
    std::vector<uint32_t> waits;
    for (uint32_t w : work) {
        fake::Advance(w);
        const uint32_t before = fake::Now();
        pacer.WaitNextFrame();
        waits.push_back(fake::Now() - before);
    }
    return waits;
}

class FramePacerTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
    FramePacer pacer;
};

TEST_F(FramePacerTest, IdleWaitsCarryTheFractionOfAFrame) {
    const std::vector<uint32_t> waits = Waits(pacer, std::vector<uint32_t>(10, 0));
    EXPECT_EQ(waits, (std::vector<uint32_t>{33, 33, 33, 34, 33, 33, 34, 33, 33, 34}));
    EXPECT_EQ(pacer.frameLength, 2184533);
    EXPECT_EQ(pacer.skipFrames, 0);
}

TEST_F(FramePacerTest, LateFrameAsksForCatchUpAndWaitsTheTwosComplementRemainder) {
    struct Case {
        uint32_t lateMs;
        int32_t skipFrames;
        uint32_t wait;
    };
    for (const Case c : {Case{1, 1, 3}, Case{10, 1, 27}, Case{33, 2, 4}, Case{967, 30, (4 + 33 * 30 - 967) % 33}}) {
        SCOPED_TRACE(c.lateMs);
        fake::Reset();
        FramePacer p;
        Waits(p, {0});  // the first call waits 33 and leaves a third of a millisecond
        const std::vector<uint32_t> waits = Waits(p, {33 + c.lateMs});
        EXPECT_EQ(p.skipFrames, c.skipFrames);
        EXPECT_EQ(waits[0], c.wait);
    }
}

TEST_F(FramePacerTest, OnTimeFrameNeverSkips) {
    Waits(pacer, {0, 20, 33, 5});
    EXPECT_EQ(pacer.skipFrames, 0);
}

TEST_F(FramePacerTest, SteadyWorkIsNotCaughtUp) {
    // 50 ms of work every frame: the period grows to about 83 ms and nothing is skipped.
    const std::vector<uint32_t> waits = Waits(pacer, std::vector<uint32_t>(20, 50));
    for (size_t i = 5; i < waits.size(); ++i) EXPECT_NEAR(waits[i], 33, 1) << i;
    EXPECT_EQ(pacer.skipFrames, 0);
}

TEST_F(FramePacerTest, OversleepIsPaidBack) {
    fake::state().oversleepMs = 2;
    const uint32_t start = fake::Now();
    Waits(pacer, std::vector<uint32_t>(90, 0));
    // 90 frames of 33.333 ms: the schedule holds whatever each sleep overshoots.
    EXPECT_NEAR(static_cast<double>(fake::Now() - start), 3000.0, 3.0);
}

TEST_F(FramePacerTest, FpsCountsTheFramesOfTheLastWindow) {
    Waits(pacer, std::vector<uint32_t>(31, 0));
    EXPECT_EQ(pacer.fps, 0) << "no window has closed yet";
    Waits(pacer, std::vector<uint32_t>(60, 0));
    EXPECT_GE(pacer.fps, 30);
    EXPECT_LE(pacer.fps, 32);
}

TEST_F(FramePacerTest, ClockThatWrapsKeepsTheSchedule) {
    fake::state().clockBase = 0xFFFFFFFFu - 100;  // wraps during the fourth frame
    const std::vector<uint32_t> waits = Waits(pacer, std::vector<uint32_t>(10, 0));
    EXPECT_EQ(waits, (std::vector<uint32_t>{33, 33, 33, 34, 33, 33, 34, 33, 33, 34}));
    EXPECT_EQ(pacer.skipFrames, 0);
    const uint32_t before = fake::Now();
    Waits(pacer, {43});
    EXPECT_EQ(pacer.skipFrames, 1);
    EXPECT_EQ(fake::Now() - before, 43u + 27u);
}

}  // namespace
