#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdl_keys {

// The Windows virtual-key code for a key, or 0 when the game has no use for it. Letters go
// by what the layout prints on the key (keycode); everything else by where the key sits
// (scancode), as Windows does for the digit row. The keypad depends on NumLock, as there.
int VirtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock);

// Every key down in the keyboard state, as 256 bytes of virtual-key codes (0x80 = down).
void Snapshot(const Uint8* state, int count, bool numLock, uint8_t keys[256]);

}  // namespace sdl_keys
