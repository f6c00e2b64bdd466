#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The executable's own bitmap resources, found by name (for example "SYOGAI1"): the packed
// DIB without a file header, as a Windows bitmap resource holds it. Empty when absent.
ResourceBytes FindBitmapResource(const char* name);

// The icon resource with this id, as the bytes of a .ico file. Empty when absent.
ResourceBytes FindIconResource(int id);

// The built-in lookups, provided by whichever resource unit the executable links
// (the table generated from res/kippeldash.rc, or the Windows resource section).
ResourceBytes BuiltinBitmapResource(const char* name);
ResourceBytes BuiltinIconResource(int id);

// Tests put fixture pictures in place of the built-in set; nullptr restores it.
using BitmapLookup = ResourceBytes (*)(const char* name);
void SetBitmapLookup(BitmapLookup lookup);

}  // namespace gfx
