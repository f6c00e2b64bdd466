/*
 * Integer division finds the whole scale, and the centring corner follows from what is left over.
 */
#include "platform/common/fit_frame.h"

#include <algorithm>

namespace platform {

FrameFit FitFrame(int32_t areaWidth, int32_t areaHeight, int32_t frameWidth, int32_t frameHeight) {
    FrameFit fit;
    if (frameWidth <= 0 || frameHeight <= 0) return fit;
    // 1920x1080 with a 640x400 frame: min(3, 2) = 2, so left 320, top 140.
    fit.scale = std::max<int32_t>(1, std::min(areaWidth / frameWidth, areaHeight / frameHeight));
    fit.left = std::max<int32_t>(0, (areaWidth - frameWidth * fit.scale) / 2);
    fit.top = std::max<int32_t>(0, (areaHeight - frameHeight * fit.scale) / 2);
    return fit;
}

}  // namespace platform
