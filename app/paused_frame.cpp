#include "app/paused_frame.h"

#include "gfx/sprite.h"

namespace app {

void ShowPaused(gfx::Bitmap& frame) {
    for (uint32_t& pixel : frame.pixels) pixel = (pixel >> 1) & 0x7F7F7Fu;
    gfx::Sprite paused;
    gfx::Sprite goOn;
    paused.Load("PAUSED", "PAUSED_MASK");
    goOn.Load("GOON", "GOON_MASK");
    paused.x = (frame.width - paused.width) / 2;
    paused.y = 130;
    goOn.x = (frame.width - goOn.width) / 2;
    goOn.y = paused.y + paused.height + 12;
    paused.Draw(frame);
    goOn.Draw(frame);
}

}  // namespace app
