#pragma once

#include <cstdint>
#include <functional>

// The window and its messages: the display opened once, the frame shown, the title, the
// quit, and the program's end.
namespace platform {

// How the frame reaches the screen: the window's own pixels, drawn by the processor
// (Software), or a texture the graphics card scales (Gpu). Auto: the card where the system
// shows one, found without starting its driver; the processor elsewhere.
enum class Renderer { Auto, Software, Gpu };

struct WindowParams {
    const char* className = "";  // X11 WM_CLASS, Win32 window class
    const char* title = "";
    // Client area: top-left corner on the screen and size, in pixels.
    // The frame is width x height; the client area shows it scale times over, nearest
    // neighbour, so it is width * scale x height * scale.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t scale = 1;
    bool fullscreen = false;  // start on the whole screen (see ToggleFullscreen)
    Renderer renderer = Renderer::Auto;  // backends with one way to show a frame ignore it
    int iconId = 0;  // Windows takes it from the resources
    // The same icon as 32-bit 0xAARRGGBB pixels, row by row, for backends that cannot
    // read Windows resources; null when none.
    const uint32_t* iconPixels = nullptr;
    int32_t iconSize = 0;
    // Called while a paint is in progress; it hands the frame to ShowFrame.
    std::function<void()> onPaint;
};

// Connects to the display, once for the whole run. The class is the one the main window
// will have (X11 takes it as the connection opens). On failure returns false and
// LastError() names the cause.
bool OpenDisplay(const char* className);

// Size of the primary screen in pixels (after OpenDisplay).
void ScreenSize(int32_t* width, int32_t* height);
// The part of the primary screen that windows may take: the screen less its panels and task
// bar (after OpenDisplay).
void WorkAreaSize(int32_t* width, int32_t* height);

// Opens the main window, visible, fixed size, minimisable, mapped once. On failure returns
// false and LastError() names the cause.
bool CreateMainWindow(const WindowParams& params);
const char* LastError();

// Between the window and the whole of its current screen, where the frame sits centred at
// the largest whole scale that fits, black around it. Returns true when now fullscreen.
bool ToggleFullscreen();

// True while the main window has the keyboard focus.
bool WindowActive();

enum class Message {
    Empty,    // nothing pending
    Quit,     // the quit message: the window was closed, or the program was told to stop
    Handled,  // one message was taken and dispatched (a paint included)
};

// Takes and dispatches one pending message, in the order of every backend (as on Windows,
// platform/common/message_pump.h): the system's own messages, then the quit PostQuit asked
// for, then the paint Invalidate asked for.
Message TakeMessage();

// Asks for a paint of the whole client area (no erase).
void Invalidate();

// Only valid inside onPaint: shows a frame of 0x00RRGGBB pixels, row by row.
void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height);

// Memory of the window's own for a width x height frame, row by row, which ShowFrame then
// shows without copying it: the next frame may be drawn straight into it. It holds what was
// drawn into the memory this returned before (the first time: anything), and stays good
// until the next call. Null where the backend lends none; one that has lent memory once
// lends some from then on.
uint32_t* FrameMemory(int32_t width, int32_t height);

// The frame just drawn, which the paint after the frame's wait is likely to show: a backend
// that shows frames on a thread of its own may take it now, while the game waits, instead
// of in ShowFrame. The caller leaves the pixels as they are until the next ShowFrame.
void FrameDrawn(const uint32_t* pixels, int32_t width, int32_t height);

void SetTitle(const char* title);

// Asks the loop to end: a later TakeMessage returns Quit.
void PostQuit();

// The last call of the program: lets go of the window and the display, and returns the
// status to end with. That is `status`, unless the window was taken away from the game
// (destroyed by someone else; a line on stderr said so): then it is nonzero. A program told to
// stop by a signal ends here, the way that signal ends a program.
int Shutdown(int status);

}  // namespace platform
