#pragma once

#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"

namespace gfx {

class Pictures;

// A picture (and optional mask) loaded from a bitmap resource, drawn into the back buffer.
// The owner moves it through x and y, picks a glyph out of a strip through srcX and crops
// it through width and height.
class Sprite {
public:
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t srcX = 0;
    int32_t srcY = 0;

    Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Loads the image (and the mask, when a name is given) by name from the run's pictures,
    // decoded once for every sprite that shows them; sets width and height from the image. A
    // missing picture (or no pictures at all) leaves the sprite empty, so it draws nothing,
    // and says so on stderr.
    bool Load(Pictures* pictures, const char* imageName, const char* maskName = nullptr);

    // Draws into target (the back buffer), clipped to it. With a mask: OR the mask, then AND the
    // image; without: copy. Never changes the fields. True when rejected outright (off the
    // buffer's right or bottom edge), else whether the last blit drew.
    bool Draw(Bitmap& target) const;

    bool HasImage() const { return image_ != nullptr; }
    bool HasMask() const { return mask_ != nullptr; }

private:
    // Shared with the run's Pictures, which never change them.
    std::shared_ptr<const Bitmap> image_;
    std::shared_ptr<const Bitmap> mask_;
    std::shared_ptr<const MaskRuns> runs_;  // of mask_ over image_, when they have one size
};

}  // namespace gfx
