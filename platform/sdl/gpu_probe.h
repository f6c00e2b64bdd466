#pragma once

// Whether the screen is drawn by a graphics card the game could scale its frame on, told
// without starting a GL driver: Mesa's software GL alone, where there is no card, costs
// threads and tens of megabytes. A DRM render node this user may open, and a display
// server that hands buffers to one (on X11: DRI3 or DRI2). Xvfb says no, and so does a
// machine without /dev/dri. Asked after video has started.
namespace gpu_probe {

bool CardShown();

}  // namespace gpu_probe
