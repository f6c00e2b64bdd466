#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Where pictures come from: a bitmap by name (for example "SYOGAI1") as the packed DIB a
// Windows bitmap resource holds. The shell hands in the executable's own resources; tests
// hand in fixtures; nullptr leaves none.
using BitmapLookup = ResourceBytes (*)(const char* name);
void SetResourceSource(BitmapLookup lookup);

// Empty when absent, or when no source has been set.
ResourceBytes FindBitmapResource(const char* name);

}  // namespace gfx
