/*
 * Darkens the frame in place, so a second call on the same pixels halves them again.
 */
#include "app/paused_frame.h"

#include "gfx/sprite.h"

namespace app {

void ShowPaused(gfx::Bitmap& frame, gfx::Pictures* pictures) {
    uint32_t* pixels = frame.Data();
    // The mask clears the bit each channel shifts into the next: 0xFF01FF becomes 0x7F007F.
    for (size_t i = 0; i < frame.Size(); ++i) pixels[i] = (pixels[i] >> 1) & 0x7F7F7Fu;
    gfx::Sprite paused;
    gfx::Sprite goOn;
    paused.Load(pictures, "PAUSED", "PAUSED_MASK");
    goOn.Load(pictures, "GOON", "GOON_MASK");
    paused.x = (frame.width - paused.width) / 2;
    paused.y = 130;
    goOn.x = (frame.width - goOn.width) / 2;
    goOn.y = paused.y + paused.height + 12;
    paused.Draw(frame);
    goOn.Draw(frame);
}

}  // namespace app
