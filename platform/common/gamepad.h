#pragma once

#include <cstdint>

// A game controller as the game's keys, the same on every backend: the d-pad and the left
// stick give vk::GamepadUp and GamepadDown (the shell steers with them whatever keys are
// bound), A, B, X and Y give Space (and vk::GamepadA..Y each), Start gives vk::GamepadStart. Each
// backend only says which of these it finds held.
namespace platform::pads {

enum Button { kUp, kDown, kA, kB, kX, kY, kStart, kButtonCount };

// A quarter of the stick's throw: a worn stick at rest does not steer.
constexpr int32_t kDeadZone = 8192;

struct Pad {
    bool held[kButtonCount] = {};
    int32_t stickY = 0;  // the left stick, -32768 (all the way up) to 32767 (down)
};

// The virtual-key code of a button.
int KeyFor(Button button);

// Marks the keys held on the pad down in a snapshot.
void AddKeys(const Pad& pad, uint8_t keys[256]);

}  // namespace platform::pads
