#pragma once

#include <cstdint>

// The SDL backend's sound out, beside its window: the message pump hands it the device's
// removal.
namespace sdl_audio {

// The device SDL_AUDIODEVICEREMOVED names went away: if it is ours, one line, and the device
// is looked for again from then on.
void DeviceRemoved(uint32_t which);
// Once a turn of the message loop: a device that went away is looked for every two seconds,
// and taken again, with one line, once it is back.
void Poll();

}  // namespace sdl_audio
