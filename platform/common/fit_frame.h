#pragma once

#include <cstdint>

namespace platform {

// Where a frame goes in an area (a window, a screen, the page): the largest whole scale at
// which it fits, at least 1, and the corner that centres it there. An area smaller than the
// frame shows its top-left part: the corner is never negative.
struct FrameFit {
    int32_t scale = 1;
    int32_t left = 0;
    int32_t top = 0;
};
FrameFit FitFrame(int32_t areaWidth, int32_t areaHeight, int32_t frameWidth, int32_t frameHeight);

}  // namespace platform
