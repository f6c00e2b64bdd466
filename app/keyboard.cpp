/*
 * The one snapshot every reader shares; all keys start up.
 */
#include "app/keyboard.h"

#include <cstring>

namespace keyboard {

uint8_t snapshot[256] = {};

void Clear() { std::memset(snapshot, 0, sizeof snapshot); }

}  // namespace keyboard
