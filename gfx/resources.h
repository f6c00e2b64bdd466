#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Where pictures come from: a bitmap by name (for example "SYOGAI1") as the packed DIB a
// Windows bitmap resource holds; empty when there is none. The shell hands in the
// executable's own resources (gfx::Pictures takes the lookup it is made with); tests hand in
// fixtures.
using BitmapLookup = ResourceBytes (*)(const char* name);

}  // namespace gfx
