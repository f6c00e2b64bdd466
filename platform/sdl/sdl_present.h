#pragma once

#include <SDL.h>

#include <cstdint>

// The frame onto the window's own surface: only the rows that changed since the last frame,
// each repeated to the window's scale, then sent to the display.
//
// Where the frame is repeated (a scale above one, on X11) that happens on a thread of its
// own, and the game's thread only hands it the rows that changed. Sending waits for the
// display server to take the pixels (SDL's X11 surface ends each update with a round trip),
// and at three or six times that and the repeat itself cost the game's thread more than
// a millisecond a frame, which the pacer adds to every frame's period. The frame is kept
// twice: the game's newest, and the copy the thread is showing.
//
// The thread is the only one that touches the surface; every other call into SDL's video
// waits for it with Settle() first, so Xlib is never called from two threads at once.
namespace sdl_present {

// Frames go to this window from now on.
void Open(SDL_Window* window);
// The game's frame (0x00RRGGBB, row by row), taken before the call returns. `whole`: the
// screen may no longer hold the last frame shown (the window is new, exposed or resized).
void Show(const uint32_t* pixels, int32_t width, int32_t height, bool whole);
// Returns once no frame is being shown: before any other call into SDL's video.
void Settle();
// Ends the thread, before SDL goes.
void Close();

}  // namespace sdl_present
