#pragma once

#include "gfx/bitmap.h"
#include "gfx/pictures.h"

namespace app {

// The paused frame, for a game and a watched replay alike: the last frame in frame dimmed,
// "Paused" and "P to go on" over it, centred, from pictures (decoded at the first pause).
void ShowPaused(gfx::Bitmap& frame, gfx::Pictures* pictures);

}  // namespace app
