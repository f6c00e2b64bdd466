#pragma once

#include "gfx/bitmap.h"

namespace app {

// The paused frame, for a game and a watched replay alike: the last frame in frame dimmed,
// "Paused" and "P to go on" over it, centred. The pictures are loaded only while needed, so
// that nothing holds them between pauses.
void ShowPaused(gfx::Bitmap& frame);

}  // namespace app
