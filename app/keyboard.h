#pragma once

#include <cstdint>

#include "platform/keys.h"

// The keyboard as sampled once per frame: one byte per virtual-key code, top bit set while
// the key is down. Every Update of a frame reads the same snapshot.
namespace keyboard {

extern uint8_t snapshot[256];

inline bool IsDown(int virtualKey) { return (snapshot[virtualKey & 0xFF] & vk::DownBit) != 0; }

// Releases every key (tests and the headless runner start from here).
void Clear();

}  // namespace keyboard
