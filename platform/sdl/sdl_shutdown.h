#pragma once

#include <SDL.h>

// The ways out of the game other than its close button: a stop signal (SIGTERM, SIGINT,
// SIGHUP), its window destroyed by someone else, the display gone. None of them may end the
// process in the middle of a frame (a record being saved finishes first), and nothing on the
// way out may talk to a display that is no longer there.
namespace sdl_shutdown {

// SDL_InitSubSystem(SDL_INIT_VIDEO), with our own handlers in place of SDL's for the stop
// signals and of Xlib's for the display's errors. False when video does not start.
bool StartVideo();

// True once the loop has to end: a stop signal came, or the window is gone (one line on
// stderr said so). The first call that passes the finished window starts watching it.
bool StopRequested(SDL_Window* window);

}  // namespace sdl_shutdown
