#include "gfx/sprite.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "gfx/back_buffer.h"
#include "gfx/dib.h"
#include "gfx/resources.h"

namespace gfx {

int32_t Sprite::liveSpriteCount = 0;

// The back buffer is not dropped when the count reaches zero: it belongs to the
// application for the whole run, so a scene switch never leaves it dangling.
Sprite::Sprite() { ++liveSpriteCount; }
Sprite::~Sprite() { --liveSpriteCount; }

namespace {

// A picture that is not there is no reason to stop the game, but it should not go unseen.
std::unique_ptr<Bitmap> LoadPicture(const char* name) {
    const ResourceBytes bytes = FindBitmapResource(name);
    if (bytes.data == nullptr) {
        std::fprintf(stderr, "kippeldash: no picture named %s\n", name);
        return nullptr;
    }
    auto picture = std::make_unique<Bitmap>();
    if (!DecodeDib(bytes.data, bytes.size, picture.get())) {
        std::fprintf(stderr, "kippeldash: the picture %s cannot be decoded\n", name);
        return nullptr;
    }
    return picture;
}

}  // namespace

bool Sprite::Load(const char* imageName, const char* maskName) {
    if (!SurfaceReady()) return false;

    // The old image goes first: a failed load leaves the sprite without one, its size as it was.
    image_ = LoadPicture(imageName);
    if (image_ == nullptr) return false;
    width = image_->width;
    height = image_->height;

    // Without a mask name the mask (if any) is left as it is.
    if (maskName != nullptr) mask_ = LoadPicture(maskName);
    runs_ = mask_ != nullptr ? MakeMaskRuns(*mask_, *image_) : MaskRuns();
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
        if (BlitRuns(surface, X, Y, W, H, runs_, *mask_, *image_, SX, SY)) return true;
        Blit(surface, X, Y, W, H, *mask_, SX, SY, RasterOp::Or);
        return Blit(surface, X, Y, W, H, *image_, SX, SY, RasterOp::And);
    }
    return Blit(surface, X, Y, W, H, *image_, SX, SY, RasterOp::Copy);
}

}  // namespace gfx
