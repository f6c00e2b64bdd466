#include "gfx/resources.h"

namespace gfx {

namespace {
ResourceSource source;
}

void SetResourceSource(ResourceSource s) { source = s; }

ResourceBytes FindBitmapResource(const char* name) {
    if (name == nullptr || source.bitmap == nullptr) return {};
    return source.bitmap(name);
}

ResourceBytes FindIconResource(int id) { return source.icon != nullptr ? source.icon(id) : ResourceBytes{}; }

}  // namespace gfx
