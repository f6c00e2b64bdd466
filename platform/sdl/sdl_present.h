#pragma once

#include <SDL.h>

#include <cstdint>

// The frame onto the window's own surface: only the rows that differ from what the surface
// holds, each repeated to the window's scale, then sent to the display. The surface is the
// one copy kept of the last frame.
//
// At one time over, in a surface in our layout, the game draws straight into the surface
// (Lend), and showing only sends it: no copy, no compare.
//
// Where the frame is repeated (a scale above one, on X11) that happens on a thread of its
// own. Sending waits for the display server to take the pixels (SDL's X11 surface ends each
// update with a round trip), and at three or six times that and the repeat itself cost the
// game's thread more than a millisecond a frame, which the pacer adds to every frame's
// period. The thread takes the changed rows of the game's frame into the surface while the
// game waits for its next frame (Drawn), so that the paint only tells it to send them.
//
// The thread is the only one that touches the surface; every other call into SDL's video
// waits for it with Settle() first, so Xlib is never called from two threads at once.
namespace sdl_present {

// Frames go to this window from now on.
void Open(SDL_Window* window);
// The game's frame (0x00RRGGBB, row by row), taken before the call returns (or already
// taken since Drawn). `whole`: the
// screen may no longer hold the last frame shown (the window is new, exposed or resized).
void Show(const uint32_t* pixels, int32_t width, int32_t height, bool whole);
// Memory for the next frame (see platform::FrameMemory): at one time over, in our layout,
// the window surface's own pixels, so that Show only sends them; elsewhere memory of ours.
uint32_t* Lend(int32_t width, int32_t height);
// The window's size or mode changed: SDL may make its surface anew.
void WindowChanged();
// The game's frame, which the next Show will likely show (see platform::FrameDrawn): the
// thread takes its rows while the game waits for its next frame.
void Drawn(const uint32_t* pixels, int32_t width, int32_t height);
// Returns once no frame is being shown: before any other call into SDL's video.
void Settle();
// Ends the thread, before SDL goes.
void Close();

}  // namespace sdl_present
