#include "platform/sdl/gpu_probe.h"

#include <SDL.h>

#include <cstring>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif
#if defined(KD_WATCH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#define KD_ASK_X11 1
#endif

namespace gpu_probe {

namespace {

bool RenderNodeOpen() {
#if defined(__linux__)
    for (int minor = 128; minor < 136; ++minor) {
        const std::string node = "/dev/dri/renderD" + std::to_string(minor);
        if (access(node.c_str(), R_OK | W_OK) == 0) return true;
    }
#endif
    return false;
}

// A connection of its own for the question, closed at once: SDL's stays open meanwhile, so
// the server does not reset for it.
bool X11ServerUsesCard() {
#ifdef KD_ASK_X11
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    const bool card = XQueryExtension(display, "DRI3", &opcode, &event, &error) == True ||
                      XQueryExtension(display, "DRI2", &opcode, &event, &error) == True;
    XCloseDisplay(display);
    return card;
#else
    return false;
#endif
}

}  // namespace

bool CardShown() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || !RenderNodeOpen()) return false;
    if (std::strcmp(driver, "x11") == 0) return X11ServerUsesCard();
    return std::strcmp(driver, "wayland") == 0 || std::strcmp(driver, "kmsdrm") == 0;
}

}  // namespace gpu_probe
