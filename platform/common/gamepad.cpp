#include "platform/common/gamepad.h"

#include "platform/keys.h"

namespace platform::pads {

int KeyFor(Button button) {
    switch (button) {
    case kUp: return vk::GamepadUp;
    case kDown: return vk::GamepadDown;
    case kA:
    case kB:
    case kX:
    case kY: return vk::Space;
    case kStart: return vk::GamepadStart;
    default: return 0;
    }
}

void AddKeys(const Pad& pad, uint8_t keys[256]) {
    for (int b = 0; b < kButtonCount; ++b) {
        if (pad.held[b]) keys[KeyFor(static_cast<Button>(b))] = vk::DownBit;
    }
    // Each face button also by itself: the menu goes back with B, and a binding may take one.
    constexpr int kFace[] = {vk::GamepadA, vk::GamepadB, vk::GamepadX, vk::GamepadY};
    for (int b = kA; b <= kY; ++b) {
        if (pad.held[b]) keys[kFace[b - kA]] = vk::DownBit;
    }
    if (pad.stickY < -kDeadZone) keys[vk::GamepadUp] = vk::DownBit;
    if (pad.stickY > kDeadZone) keys[vk::GamepadDown] = vk::DownBit;
}

}  // namespace platform::pads
