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

    Sprite();
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Loads the image (and the mask, when a name is given) by resource name; sets width and
    // height from the image. A missing picture leaves the sprite empty, so it draws nothing,
    // and says so on stderr. Fails while there is no back buffer.
    bool Load(const char* imageName, const char* maskName = nullptr);
    // The same through the run's pictures, decoded once for every sprite that shows them
    // (null: decoded anew, as above).
    bool Load(Pictures* pictures, const char* imageName, const char* maskName = nullptr);

    // Draws into target (the back buffer), clipped to it. With a mask: OR the mask, then AND the
    // image; without: copy. Never changes the fields. True when rejected outright (off the
    // buffer's right or bottom edge), else whether the last blit drew.
    bool Draw(Bitmap& target) const;

    bool HasImage() const { return image_ != nullptr; }
    bool HasMask() const { return mask_ != nullptr; }

    // Sprites constructed and not yet destroyed; lets tests see that scenes free theirs.
    static int32_t liveSpriteCount;

private:
    // Shared with the run's Pictures, which never change them.
    std::shared_ptr<const Bitmap> image_;
    std::shared_ptr<const Bitmap> mask_;
    std::shared_ptr<const MaskRuns> runs_;  // of mask_ over image_, when they have one size
};

}  // namespace gfx
