#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

// Game controllers as keys (platform/common/gamepad.h says which). Controllers come and go
// while the game runs.
namespace sdl_pads {

// The virtual-key code for a controller button, or 0 when the game has no use for it.
int VirtualKeyFor(SDL_GameControllerButton button);

// Opens a controller plugged in, closes one pulled out; other events are ignored.
void OnEvent(const SDL_Event& event);

// Adds the keys held on every open controller to a snapshot.
void Read(uint8_t keys[256]);

// Adds the mappings in a gamecontrollerdb.txt to SDL's before its controllers are looked
// for, so that pads plugged in then and later are both mapped. A missing file is no error;
// an unreadable one is said in one line on stderr.
void LoadMappings(const std::string& path);

// Closes every controller (tests).
void CloseAll();

}  // namespace sdl_pads
