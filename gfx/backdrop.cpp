#include "gfx/backdrop.h"

#include "gfx/dib.h"
#include "gfx/pictures.h"

namespace gfx {

bool Backdrop::Load(Pictures* pictures, const char* name) {
    const BitmapLookup lookup = pictures != nullptr ? pictures->Lookup() : nullptr;
    lookup_ = PictureBytes(lookup, name).data != nullptr ? lookup : nullptr;
    name_ = name;
    return lookup_ != nullptr;
}

bool Backdrop::Draw(Bitmap& target) const {
    if (lookup_ == nullptr) return false;
    const ResourceBytes bytes = lookup_(name_);
    if (DecodeDibInto(bytes.data, bytes.size, &target)) return true;
    // Another size than the buffer's: decoded on its own, then clipped as a sprite is.
    const std::shared_ptr<const Bitmap> picture = DecodePicture(lookup_, name_);
    return picture != nullptr && Blit(target, 0, 0, picture->width, picture->height, *picture, 0, 0, RasterOp::Copy);
}

}  // namespace gfx
