#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

// A 32-bit picture, 0x00RRGGBB per pixel, rows top to bottom.
//
// Its pixels are its own (`pixels`), or, for the back buffer, memory the window lends it
// (Lend): then `pixels` is empty and Data() is where they are. A copy always owns its pixels.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    Bitmap() = default;
    Bitmap(int32_t w, int32_t h, uint32_t fill = 0);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    uint32_t* Data() { return lent_ != nullptr ? lent_ : pixels.data(); }
    const uint32_t* Data() const { return lent_ != nullptr ? lent_ : pixels.data(); }
    size_t Size() const { return lent_ != nullptr ? static_cast<size_t>(width) * height : pixels.size(); }
    uint32_t& at(int32_t x, int32_t y) { return Data()[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int32_t x, int32_t y) const { return Data()[static_cast<size_t>(y) * width + x]; }

    // From now on the pixels are at `memory` (width x height, row by row, the lender's), or
    // the bitmap's own again for null. Going from its own pixels to memory copies them in;
    // between two lenders' memories the content is the lender's to carry.
    void Lend(uint32_t* memory);

    // Whose finished frame the pixels hold, for a scene that draws again only what changed:
    // that scene sets it once it has drawn, and the shell clears it whenever the scene
    // changes (the only time another scene draws here). A copy holds no one's.
    const void* drawnBy = nullptr;

private:
    uint32_t* lent_ = nullptr;
};

enum class RasterOp {
    Copy,  // destination = source
    Or,    // destination = destination | source
    And,   // destination = destination & source
};

// Combines the w x h block of src at (sx, sy) into dst at (dx, dy). The block is cut to
// what lies inside both bitmaps, so nothing outside either is read or written. Returns
// false when nothing is left to draw.
bool Blit(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap& src, int32_t sx,
          int32_t sy, RasterOp op);

// A masked draw in one pass: destination = (destination | mask) & image, the same pixels
// as an Or blit of the mask followed by an And blit of the image. Mask and image must have
// the same size (false otherwise); the block is cut as Blit cuts it.
bool BlitMasked(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap& mask,
                const Bitmap& image, int32_t sx, int32_t sy);

// A mask and image pair cut, row by row, into runs of one kind: opaque (the image's pixels
// whatever lies below: copied whole), see-through (mask 0 over a white image: only the
// destination's top byte is cleared) and the rest, combined as BlitMasked does. Drawn with
// BlitRuns, the pixels are BlitMasked's, with less to read.
struct MaskRuns {
    enum Kind : uint8_t { Opaque, SeeThrough, Mixed };
    struct Run {
        int32_t x;
        int32_t length;
        Kind kind;
    };
    std::vector<Run> runs;
    std::vector<size_t> rowStart;  // row y's runs are runs[rowStart[y]] to runs[rowStart[y + 1]]
};
// Empty when the pair differ in size.
MaskRuns MakeMaskRuns(const Bitmap& mask, const Bitmap& image);
// BlitMasked, through the pair's runs (made by MakeMaskRuns for this very pair).
bool BlitRuns(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const MaskRuns& runs,
              const Bitmap& mask, const Bitmap& image, int32_t sx, int32_t sy);

}  // namespace gfx
