/*
 * Keeps one process-wide lookup, the last one set, and never passes it a null name.
 */
#include "gfx/resources.h"

namespace gfx {

namespace {
BitmapLookup source = nullptr;
}

void SetResourceSource(BitmapLookup lookup) { source = lookup; }

ResourceBytes FindBitmapResource(const char* name) {
    if (name == nullptr || source == nullptr) return {};
    return source(name);
}

}  // namespace gfx
