#pragma once

#include <cstdint>
#include <string>

#include "platform/keys.h"

// The keyboard and the gamepads, read as one snapshot of virtual-key codes.
namespace platform {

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
