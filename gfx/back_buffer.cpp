#include "gfx/back_buffer.h"

#include <algorithm>

namespace gfx {

namespace {
// Lives for the whole run: it is not tied to the number of live sprites.
Bitmap surface;
bool surfaceReady = false;
}  // namespace

void InitSurface(int32_t width, int32_t height) {
    surface = Bitmap(std::max<int32_t>(width, 0), std::max<int32_t>(height, 0));
    surfaceReady = true;
}

bool SurfaceReady() { return surfaceReady; }
Bitmap& Surface() { return surface; }
int32_t SurfaceWidth() { return surface.width; }
int32_t SurfaceHeight() { return surface.height; }

void ReleaseSurface() {
    surface = Bitmap();
    surfaceReady = false;
}

}  // namespace gfx
