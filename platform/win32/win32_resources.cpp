// The pictures compiled into the executable by windres from res/kippeldash.rc. A bitmap
// resource is the packed DIB without its file header: what the game's decoder reads.
#include <windows.h>

#include "platform/files.h"

namespace platform {

Bytes BitmapResource(const char* name) {
    HRSRC found = FindResourceA(nullptr, name, RT_BITMAP);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (loaded == nullptr) return {};
    const void* bytes = LockResource(loaded);
    if (bytes == nullptr) return {};
    return {static_cast<const uint8_t*>(bytes), static_cast<size_t>(SizeofResource(nullptr, found))};
}

// The window class takes icon 103 from the resources itself.
Bytes IconResource(int) { return {}; }

}  // namespace platform
