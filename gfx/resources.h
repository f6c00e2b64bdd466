#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Where pictures come from: a bitmap by name (for example "SYOGAI1") as the packed DIB a
// Windows bitmap resource holds, the icon by id as the bytes of a .ico file. The shell
// hands in the executable's own resources; tests hand in fixtures.
struct ResourceSource {
    ResourceBytes (*bitmap)(const char* name) = nullptr;
    ResourceBytes (*icon)(int id) = nullptr;
};
void SetResourceSource(ResourceSource source);

// Empty when absent, or when no source has been set.
ResourceBytes FindBitmapResource(const char* name);
ResourceBytes FindIconResource(int id);

}  // namespace gfx
