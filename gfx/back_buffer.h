#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

// The application's off-screen surface, the size of the window's client area. Scenes draw
// the whole frame into it; the window shows it in one piece. It lives for the whole run.
namespace gfx {

// Creates (or re-creates) the surface. Its first content is unspecified: every scene
// starts its frame with a full-window opaque picture.
void InitSurface(int32_t width, int32_t height);
bool SurfaceReady();
Bitmap& Surface();
int32_t SurfaceWidth();
int32_t SurfaceHeight();


// Drops the surface when the program ends.
void ReleaseSurface();

}  // namespace gfx
