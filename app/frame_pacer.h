#pragma once

#include <cstdint>

namespace app {

// Holds the loop to 30 frames per second and says how many frames to catch up. Times are
// 32-bit milliseconds from platform::Milliseconds(); the budget is 16.16 fixed point.
struct FramePacer {
    int32_t targetFps = 30;
    int32_t frameLength = 0;  // 16.16 ms, set on the first call: 65536000 / targetFps
    int32_t budget = 0;       // 16.16 ms of frame time not yet used
    uint32_t lastFrameEnd = 0;
    int32_t skipFrames = 0;  // extra updates for the next frame
    int32_t fps = 0;         // frames counted in the last measuring window
    int32_t frameCounter = 0;
    uint32_t fpsWindowStart = 0;
    bool started = false;
    bool fpsWindowStarted = false;

    // Called once per frame after the draw: sleeps out the rest of the frame.
    void WaitNextFrame();
    // Forgets the time since the last frame, as after a pause: the next frame is measured
    // from its own wait, as the very first one is, and owes no catch-up.
    void Restart();
};

}  // namespace app
