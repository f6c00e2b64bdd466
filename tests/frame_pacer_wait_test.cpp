#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_pacer.h"
#include "tests/fake_platform.h"

// The pacer's two ways of waiting, one sleep to the deadline or 5 ms sleeps and a poll,
// on the same scripted clock: every frame must read the same times either way.
namespace {

struct Frame {
    uint32_t start;  // the clock as the pacer is called
    uint32_t end;    // and as it returns
    int32_t skipFrames;
    bool operator==(const Frame& o) const { return start == o.start && end == o.end && skipFrames == o.skipFrames; }
};

struct Script {
    const char* name;
    std::vector<uint32_t> work;  // ms before each frame's wait
    uint64_t heldFromMicros = UINT64_MAX;
    uint64_t heldForMicros = 0;
};

std::vector<Frame> Play(const Script& script, bool precise, int* sleepsUntil, int* shortSleeps) {
    fake::Reset();
    fake::state().preciseSleep = precise;
    fake::state().heldFromMicros = script.heldFromMicros;
    fake::state().heldForMicros = script.heldForMicros;
    app::FramePacer pacer;
    std::vector<Frame> frames;
    for (uint32_t w : script.work) {
        fake::Advance(w);
        const uint32_t start = fake::Now();
        pacer.WaitNextFrame();
        frames.push_back({start, fake::Now(), pacer.skipFrames});
    }
    *sleepsUntil = 0;
    *shortSleeps = 0;
    for (const std::string& e : fake::state().log) {
        if (e.rfind("sleepuntil:", 0) == 0) ++*sleepsUntil;
        if (e.rfind("sleep:", 0) == 0) ++*shortSleeps;
    }
    return frames;
}

TEST(FramePacerWaitTest, OneSleepToTheDeadlineReadsWhatThePollRead) {
    const std::vector<Script> scripts = {
        {"idle", std::vector<uint32_t>(40, 0)},
        {"work of every length", {0, 1, 5, 12, 20, 32, 33, 0, 3}},
        {"late frames", {0, 34, 43, 66, 100, 0, 0, 1000, 0}},
        {"steady work", std::vector<uint32_t>(12, 50)},
        // Held up in the middle of a wait, up to short of the deadline: the wait still ends
        // on time.
        {"held inside the wait", std::vector<uint32_t>(6, 2), 70500, 20000},
        // Held past the deadline, as a sleep that wakes late: both read the late time, and
        // the next frames pay it back the same way.
        {"late wake", std::vector<uint32_t>(6, 2), 70500, 41300},
        {"late by frames", std::vector<uint32_t>(8, 0), 50000, 130000},
        // Held in the frame's own work: lateness seen before the wait.
        {"held in the work", std::vector<uint32_t>(6, 2), 68400, 7000},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        int sleepsUntil = 0;
        int shortSleeps = 0;
        const std::vector<Frame> polled = Play(s, false, &sleepsUntil, &shortSleeps);
        EXPECT_EQ(sleepsUntil, 0);
        const std::vector<Frame> slept = Play(s, true, &sleepsUntil, &shortSleeps);
        ASSERT_EQ(slept.size(), polled.size());
        for (size_t i = 0; i < slept.size(); ++i) {
            EXPECT_TRUE(slept[i] == polled[i]) << "frame " << i << ": " << slept[i].start << " to " << slept[i].end
                                               << ", polled " << polled[i].start << " to " << polled[i].end;
        }
        // One wake-up a frame, and no short sleeps.
        EXPECT_EQ(sleepsUntil, static_cast<int>(s.work.size()));
        EXPECT_EQ(shortSleeps, 0);
    }
}

TEST(FramePacerWaitTest, OversleptPreciseWaitsArePaidBack) {
    fake::Reset();
    fake::state().preciseSleep = true;
    fake::state().oversleepMs = 2;
    app::FramePacer pacer;
    const uint32_t start = fake::Now();
    for (int i = 0; i < 90; ++i) pacer.WaitNextFrame();
    EXPECT_NEAR(static_cast<double>(fake::Now() - start), 3000.0, 3.0);
}

}  // namespace
