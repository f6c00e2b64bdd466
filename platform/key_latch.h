#pragma once

#include <cstdint>

#include "platform/keys.h"

namespace platform {

// Keys that went down since the last keyboard read. A tap shorter than a frame is over
// before the read sees the key's state; the latch still shows it down, for that one read.
class KeyLatch {
public:
    void Down(int virtualKey) {
        if (virtualKey > 0 && virtualKey < 256) latched_[virtualKey] = true;
    }
    // A key that went down with modifiers held: the chord is latched whole, since by the read
    // a quick Alt+Enter may have let go of Alt as well.
    void Down(int virtualKey, bool alt, bool control, bool shift) {
        if (virtualKey <= 0 || virtualKey >= 256) return;
        Down(virtualKey);
        if (alt) Down(vk::Menu);
        if (control) Down(vk::Control);
        if (shift) Down(vk::Shift);
    }
    // Marks the latched keys down in a snapshot just read, and forgets them.
    void Apply(uint8_t keys[256]) {
        for (int i = 0; i < 256; ++i) {
            if (latched_[i]) keys[i] |= vk::DownBit;
            latched_[i] = false;
        }
    }

private:
    bool latched_[256] = {};
};

}  // namespace platform
