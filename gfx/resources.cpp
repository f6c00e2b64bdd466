#include "gfx/resources.h"

namespace gfx {

namespace {
BitmapLookup bitmapLookup = nullptr;
}

ResourceBytes FindBitmapResource(const char* name) {
    if (name == nullptr) return {};
    return bitmapLookup != nullptr ? bitmapLookup(name) : BuiltinBitmapResource(name);
}

ResourceBytes FindIconResource(int id) { return BuiltinIconResource(id); }

void SetBitmapLookup(BitmapLookup lookup) { bitmapLookup = lookup; }

}  // namespace gfx
