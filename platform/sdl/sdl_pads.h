#pragma once

#include <SDL.h>

#include <cstdint>

// Game controllers as keys (platform/common/gamepad.h says which). Controllers come and go
// while the game runs.
namespace sdl_pads {

// The virtual-key code for a controller button, or 0 when the game has no use for it.
int VirtualKeyFor(SDL_GameControllerButton button);

// Opens a controller plugged in, closes one pulled out; other events are ignored.
void OnEvent(const SDL_Event& event);

// Adds the keys held on every open controller to a snapshot.
void Read(uint8_t keys[256]);

// Closes every controller (tests).
void CloseAll();

}  // namespace sdl_pads
