#include "gfx/sprite.h"

#include <algorithm>
#include <cstdint>

#include "gfx/back_buffer.h"
#include "gfx/dib.h"
#include "gfx/resources.h"

int32_t Sprite::liveSpriteCount = 0;

// The back buffer is not dropped when the count reaches zero: it belongs to the
// application for the whole run, so a scene switch never leaves it dangling.
Sprite::Sprite() { ++liveSpriteCount; }
Sprite::~Sprite() { --liveSpriteCount; }

namespace {

std::unique_ptr<gfx::Bitmap> LoadPicture(const char* name) {
    const gfx::ResourceBytes bytes = gfx::FindBitmapResource(name);
    if (bytes.data == nullptr) return nullptr;
    auto picture = std::make_unique<gfx::Bitmap>();
    if (!gfx::DecodeDib(bytes.data, bytes.size, picture.get())) return nullptr;
    return picture;
}

}  // namespace

int Sprite::Load(const char* imageName, const char* maskName) {
    if (!gfx::SurfaceReady()) return 0;

    // The old image goes first: a failed load leaves the sprite without one, its size as it was.
    image_ = LoadPicture(imageName);
    if (image_ == nullptr) return 0;
    width = image_->width;
    height = image_->height;

    // Without a mask name the mask (if any) is left as it is.
    if (maskName == nullptr) return 1;
    mask_ = LoadPicture(maskName);
    return mask_ != nullptr ? 1 : 0;
}

int Sprite::Draw() const {
    const int64_t surfaceWidth = gfx::SurfaceWidth();
    const int64_t surfaceHeight = gfx::SurfaceHeight();
    // Local copies, 64-bit so that clipping far-off sprites cannot overflow.
    int64_t dx = x, dy = y, w = width, h = height, sx = srcX, sy = srcY;

    if (dx > surfaceWidth || dy > surfaceHeight) return 1;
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

    if (w <= 0 || h <= 0 || image_ == nullptr || !gfx::SurfaceReady()) return 0;
    // What is left fits the surface, so it fits 32 bits; a source offset past the picture is
    // clipped away by Blit.
    const auto X = static_cast<int32_t>(dx), Y = static_cast<int32_t>(dy);
    const auto W = static_cast<int32_t>(w), H = static_cast<int32_t>(h);
    const auto SX = static_cast<int32_t>(std::min<int64_t>(sx, INT32_MAX));
    const auto SY = static_cast<int32_t>(std::min<int64_t>(sy, INT32_MAX));

    gfx::Bitmap& surface = gfx::Surface();
    if (mask_ != nullptr) {
        // Mask first: opaque pixels turn white, then the image's colour is ANDed into them;
        // one pass when the pair has one size, as every pair of the game does.
        if (gfx::BlitMasked(surface, X, Y, W, H, *mask_, *image_, SX, SY)) return 1;
        gfx::Blit(surface, X, Y, W, H, *mask_, SX, SY, gfx::RasterOp::Or);
        return gfx::Blit(surface, X, Y, W, H, *image_, SX, SY, gfx::RasterOp::And) ? 1 : 0;
    }
    return gfx::Blit(surface, X, Y, W, H, *image_, SX, SY, gfx::RasterOp::Copy) ? 1 : 0;
}
