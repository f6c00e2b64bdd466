#pragma once

#include <cstdint>

// The SDL backend's sound out, beside its window: the message pump hands it the device's
// removal.
namespace sdl_audio {

// The device SDL_AUDIODEVICEREMOVED names went away: if it is ours, one line and silence.
void DeviceRemoved(uint32_t which);

}  // namespace sdl_audio
