#pragma once

#include <cstdint>
#include <string>

#include "platform/keys.h"

// The keyboard and the gamepads, read as one snapshot of virtual-key codes; the mouse (or a
// finger on the page) as a place over the frame. The rules see keys only: the pointer is the
// shell's menu's.
namespace platform {

struct Pointer {
    bool over = false;   // over the frame
    int32_t x = 0;       // in the frame's pixels: the window's scale and borders taken off
    int32_t y = 0;
    int32_t clicks = 0;  // presses of the first button, or taps, since the last read
    int32_t wheel = 0;   // steps since the last read, up positive
};

// Where the pointer is and what it did since the last read. Backends without one leave it
// never over the frame.
void ReadPointer(Pointer* pointer);

// Fills 256 bytes indexed by virtual-key code; the top bit is set while a key is down, and
// for one read after a key went down and up again since the last read. Gamepads land here
// too: the d-pad and the left stick as vk::GamepadUp and GamepadDown, A, B, X and Y as
// Space, Start as vk::GamepadStart.
void ReadKeyboard(uint8_t keys[256]);

// The gamepad mappings (SDL's gamecontrollerdb.txt format) to use besides the system's, read
// before the pads are opened; a missing file is no error. Backends without such mappings
// ignore it.
void UsePadMappings(const std::string& path);

}  // namespace platform
