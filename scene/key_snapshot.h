#pragma once

#include <cstdint>

#include "platform/keys.h"

namespace scene {

// The keyboard as the loop sampled it for this frame: one byte per virtual-key code, top bit
// set while the key is down. Every Update of a frame is handed the same snapshot.
struct KeySnapshot {
    uint8_t keys[256] = {};

    bool IsDown(int virtualKey) const { return (keys[virtualKey & 0xFF] & vk::DownBit) != 0; }
    void Press(int virtualKey) { keys[virtualKey & 0xFF] = vk::DownBit; }
};

}  // namespace scene
