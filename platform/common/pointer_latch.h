#pragma once

#include <cstdint>

#include "platform/common/fit_frame.h"
#include "platform/input.h"

namespace platform {

// A backend's pointer between two reads: positions in the area the frame is fitted into (a
// window's client area), turned into the frame's pixels as FitFrame places it.
class PointerLatch {
public:
    void Move(int32_t areaWidth, int32_t areaHeight, int32_t x, int32_t y, int32_t frameWidth, int32_t frameHeight) {
        const FrameFit fit = FitFrame(areaWidth, areaHeight, frameWidth, frameHeight);
        const int32_t fx = x - fit.left;
        const int32_t fy = y - fit.top;
        now_.over = fx >= 0 && fy >= 0 && fx < frameWidth * fit.scale && fy < frameHeight * fit.scale;
        if (!now_.over) return;
        now_.x = fx / fit.scale;
        now_.y = fy / fit.scale;
    }
    // A press where the frame is: a click.
    void Press() {
        if (now_.over) ++now_.clicks;
    }
    void Wheel(int32_t steps) { now_.wheel += steps; }
    void Leave() { now_.over = false; }
    Pointer Take() {
        const Pointer taken = now_;
        now_.clicks = 0;
        now_.wheel = 0;
        return taken;
    }

private:
    Pointer now_;
};

}  // namespace platform
