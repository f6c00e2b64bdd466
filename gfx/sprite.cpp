#include "gfx/sprite.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "gfx/pictures.h"

namespace gfx {

bool Sprite::Load(Pictures* pictures, const char* imageName, const char* maskName) {
    const auto find = [pictures](const char* name) {
        return pictures != nullptr ? pictures->Find(name) : DecodePicture(nullptr, name);
    };

    // The old image goes first: a failed load leaves the sprite without one, its size as it was.
    image_ = find(imageName);
    if (image_ == nullptr) {
        runs_ = nullptr;
        return false;
    }
    width = image_->width;
    height = image_->height;

    // Without a mask name the mask (if any) is left as it is.
    if (maskName != nullptr) mask_ = find(maskName);
    if (mask_ == nullptr) {
        runs_ = nullptr;
    } else {
        runs_ = pictures != nullptr ? pictures->RunsOf(mask_, image_)
                                    : std::make_shared<const MaskRuns>(MakeMaskRuns(*mask_, *image_));
    }
    return maskName == nullptr || mask_ != nullptr;
}

bool Sprite::Draw(Bitmap& surface) const {
    const int64_t surfaceWidth = surface.width;
    const int64_t surfaceHeight = surface.height;
    // Local copies, 64-bit so that clipping far-off sprites cannot overflow.
    int64_t dx = x, dy = y, w = width, h = height, sx = srcX, sy = srcY;

    if (dx > surfaceWidth || dy > surfaceHeight) return true;
    // Clipping at the left or top replaces the source offset rather than adding to it.
    if (dx < 0) {
        w += dx;
        sx = -dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy = -dy;
        dy = 0;
    }
    if (dx + w > surfaceWidth) w = surfaceWidth - dx;
    if (dy + h > surfaceHeight) h = surfaceHeight - dy;

    if (w <= 0 || h <= 0 || image_ == nullptr || surface.Size() == 0) return false;
    // What is left fits the surface, so it fits 32 bits; a source offset past the picture is
    // clipped away by Blit.
    const auto X = static_cast<int32_t>(dx), Y = static_cast<int32_t>(dy);
    const auto W = static_cast<int32_t>(w), H = static_cast<int32_t>(h);
    const auto SX = static_cast<int32_t>(std::min<int64_t>(sx, INT32_MAX));
    const auto SY = static_cast<int32_t>(std::min<int64_t>(sy, INT32_MAX));

    if (mask_ != nullptr) {
        // Mask first: opaque pixels turn white, then the image's colour is ANDed into them;
        // one pass when the pair has one size, as every pair of the game does.
        if (runs_ != nullptr && BlitRuns(surface, X, Y, W, H, *runs_, *mask_, *image_, SX, SY)) return true;
        Blit(surface, X, Y, W, H, *mask_, SX, SY, RasterOp::Or);
        return Blit(surface, X, Y, W, H, *image_, SX, SY, RasterOp::And);
    }
    return Blit(surface, X, Y, W, H, *image_, SX, SY, RasterOp::Copy);
}

}  // namespace gfx
