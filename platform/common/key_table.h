#pragma once

#include <cstddef>

// The one list of the keys the game knows, with every name a key has: the virtual-key code
// the snapshot holds, the browser's KeyboardEvent.code, the USB HID usage (SDL's scancode),
// and the word the runner's key scripts, --help and the manual use for it. A new key is a
// new row; the backends, the runner and the key lists of the docs follow from here
// (tests/platform/key_table_test.cpp fails when the docs do not).
namespace platform::keys {

struct KeyRow {
    const char* name;      // as the docs write it; key scripts write it in capitals
    int virtualKey;        // the keypad's: with NumLock on
    int numLockOff;        // the keypad with NumLock off: the key printed under the digit
    const char* browserCode;  // "" where the browser keeps the key for itself
    int usbUsage;          // where the key sits; SDL's scancodes are these numbers (-1: on no keyboard)
    int sdlKeycode;        // nonzero: the key goes by what the layout prints on it (letters)
    bool script;           // the runner's key scripts accept it
    bool listed;           // --help and the manual name it among the keys
};

extern const KeyRow kKeyRows[];
extern const size_t kKeyRowCount;

// The row for a key script's word (the name in capitals), or null.
const KeyRow* ScriptKey(const char* word);

}  // namespace platform::keys
