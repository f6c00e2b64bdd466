#pragma once

#include <cstdint>

#include "platform/keys.h"

// The only door to the operating system. One backend implements these functions
// (platform/sdl, platform/win32); tests link a fake one. Nothing here names an OS type.
namespace platform {

struct WindowParams {
    const char* className = "";  // X11 WM_CLASS, Win32 window class
    const char* title = "";
    // Client area: top-left corner on the screen and size, in pixels.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int iconId = 0;  // Windows takes it from the resources
    // The same icon as 32-bit 0xAARRGGBB pixels, row by row, for backends that cannot
    // read Windows resources; null when none.
    const uint32_t* iconPixels = nullptr;
    int32_t iconSize = 0;
    // Called while a paint is in progress; it hands the frame to ShowFrame.
    void (*onPaint)() = nullptr;
};

// Size of the primary screen in pixels.
void ScreenSize(int32_t* width, int32_t* height);

// Opens the main window, visible, fixed size, minimisable. On failure returns false and
// LastError() names the cause.
bool CreateMainWindow(const WindowParams& params);
const char* LastError();

enum class Message {
    Empty,    // nothing pending
    Quit,     // the quit message: the window was closed
    Handled,  // one message was taken and dispatched (a paint included)
};

// Takes and dispatches one pending message. A paint requested by Invalidate is
// delivered only once no other message is pending, as on Windows.
Message TakeMessage();

// Asks for a paint of the whole client area (no erase).
void Invalidate();

// Only valid inside onPaint: shows a frame of 0x00RRGGBB pixels, row by row.
void ShowFrame(const uint32_t* pixels, int32_t width, int32_t height);

// Fills 256 bytes indexed by virtual-key code; the top bit is set while a key is down.
void ReadKeyboard(uint8_t keys[256]);

void SetTitle(const char* title);

// Milliseconds from an arbitrary start; wraps at 2^32.
uint32_t Milliseconds();
void Sleep(uint32_t milliseconds);

}  // namespace platform
