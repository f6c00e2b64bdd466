/*
 * Finds the virtual-key code for an SDL key by searching the shared key table, and builds the
 * 256-byte keyboard state by running that search for each key held down.
 */
#include "platform/sdl/sdl_keys.h"

#include <cstring>

#include "platform/common/key_table.h"
#include "platform/keys.h"

namespace sdl_keys {

// The key table gives the USB HID usage of each key: SDL's scancodes are those numbers.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_1 == 30 && SDL_SCANCODE_RALT == 230,
              "SDL scancodes are USB HID usages");

int VirtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock) {
    using platform::keys::KeyRow;
    for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
        const KeyRow& key = platform::keys::kKeyRows[i];
        if (key.sdlKeycode == 0 && key.usbUsage == scancode) return numLock ? key.virtualKey : key.numLockOff;
    }
    for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
        const KeyRow& key = platform::keys::kKeyRows[i];
        // SDL's unknown keycode is 0, and so is this field in rows matched by position; without
        // the zero test such a key would match the first of those rows.
        if (key.sdlKeycode != 0 && key.sdlKeycode == keycode) return key.virtualKey;
    }
    return 0;
}

void Snapshot(const Uint8* state, int count, bool numLock, uint8_t keys[256]) {
    // Clears the whole array, so keys from other sources must be added after this call.
    std::memset(keys, 0, 256);
    for (int i = 0; i < count; ++i) {
        if (state[i] == 0) continue;
        const SDL_Scancode scancode = static_cast<SDL_Scancode>(i);
        const int virtualKey = VirtualKeyFor(scancode, SDL_GetKeyFromScancode(scancode), numLock);
        if (virtualKey != 0) keys[virtualKey] = vk::DownBit;
    }
}

}  // namespace sdl_keys
