#include "app/frame_pacer.h"

#include "platform/clock.h"

namespace app {

void FramePacer::Restart() {
    started = false;
    budget = 0;
    skipFrames = 0;
}

void FramePacer::WaitNextFrame() {
    if (!started) {
        started = true;
        lastFrameEnd = platform::Milliseconds();
        frameLength = 65536000 / targetFps;
    }
    const uint32_t now = platform::Milliseconds();
    // 32-bit wrap-around, defined: a budget that only ever grows (a machine that is always
    // late) must not overflow a signed value.
    budget = static_cast<int32_t>(static_cast<uint32_t>(budget) + static_cast<uint32_t>(frameLength));
    const int32_t wholeFrame = frameLength >> 16;  // 33

    // Whole milliseconds of budget less the time spent since the last call returned.
    int32_t wait = static_cast<int32_t>(static_cast<uint32_t>(budget >> 16) - now + lastFrameEnd);
    if (wait < 0) {
        const uint32_t late = 0u - static_cast<uint32_t>(wait);
        skipFrames = static_cast<int32_t>(late / static_cast<uint32_t>(wholeFrame) + 1);
        // The remainder of the late time's two's-complement pattern: (4 - lateness) mod 33,
        // since 2^32 mod 33 = 4. A frame late by 10 ms waits 27 ms.
        wait = static_cast<int32_t>(static_cast<uint32_t>(wait) % static_cast<uint32_t>(wholeFrame));
    } else {
        skipFrames = 0;
    }

    // One sleep to the deadline where the platform has one that precise; elsewhere 5 ms
    // sleeps, then the last few milliseconds on the clock. Either way the wait ends at the
    // first reading at or past the deadline.
    const uint32_t deadline = now + static_cast<uint32_t>(wait);
    uint32_t t;
    do {
        if (!platform::SleepUntil(deadline) && static_cast<int32_t>(deadline - platform::Milliseconds()) > 5) {
            platform::Sleep(5);
        }
        t = platform::Milliseconds();
    } while (wait > static_cast<int32_t>(t - now));

    // Only the time spent waiting comes out of the budget; oversleeping is paid back.
    budget = static_cast<int32_t>(static_cast<uint32_t>(budget) - ((t - now) << 16));
    lastFrameEnd = platform::Milliseconds();
    if (!fpsWindowStarted) {
        fpsWindowStarted = true;
        fpsWindowStart = platform::Milliseconds();
    }
    ++frameCounter;
    if (platform::Milliseconds() - fpsWindowStart > 1000u) {
        fps = frameCounter;
        frameCounter = 0;
        fpsWindowStart = platform::Milliseconds();
    }
}

}  // namespace app
