#pragma once

#include <cstdint>
#include <functional>

// The platform with no window, for kippeldash-sim and the soak: a virtual millisecond clock
// that moves only when the game sleeps, when it polls the clock, or when the runner moves
// it; the keys of each frame from the runner; each painted frame and the sound of each
// millisecond handed to the runner.
namespace platform::headless {

// The runner's side. Start() gives a fresh platform: no window, no pending quit.
struct Setup {
    uint32_t clockStart = 0;  // the clock's first reading
    // Called at each keyboard read (once a frame) with the 256 bytes to fill.
    std::function<void(uint8_t keys[256])> keyboard;
    // Called with each frame a paint shows (0x00RRGGBB, row by row).
    std::function<void(const uint32_t* pixels, int32_t width, int32_t height)> frame;
    // The sound out, when set: the frames the game's mixer gives as the clock moves (silence
    // while paused), a millisecond's worth for each millisecond. Unset, there is no sound
    // device.
    std::function<void(const int16_t* frames, int32_t count)> audio;
};
void Start(Setup setup);

// Whether SleepUntil sleeps (as by default) or leaves the wait to the caller's poll, as on
// a system without a precise sleep; either way the game reads the same times. Lasts across
// Start().
void UsePreciseSleep(bool on);

// Moves the clock on, as if the game had been held up for that long.
void AdvanceClock(uint32_t milliseconds);

}  // namespace platform::headless
