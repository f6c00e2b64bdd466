/*
 * Stores 32-bit pictures and combines clipped blocks of them, either plainly or through a mask.
 * The drawing code reaches pixels through Data(), so a bitmap that owns its pixels and one drawing
 * into lent memory are treated alike. Blit, BlitMasked and BlitRuns refuse a bitmap with too few
 * pixels for its size, cut the block on both axes, then work row by row; a refused call returns
 * false with the destination untouched. MakeMaskRuns is called beforehand for a mask and image
 * pair, and BlitRuns then uses its result in place of testing pixels at each draw.
 */
#include "gfx/bitmap.h"

#include <algorithm>
#include <cstring>

namespace gfx {

// The size passed to pixels is taken from the members, already clamped to 0, which works because
// width and height are declared before pixels.
Bitmap::Bitmap(int32_t w, int32_t h, uint32_t fill)
    : width(std::max<int32_t>(w, 0)),
      height(std::max<int32_t>(h, 0)),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

// Reads through Data(), so copying a bitmap with lent memory gives one with its own pixels; lent_
// and drawnBy keep their null defaults.
Bitmap::Bitmap(const Bitmap& other)
    : width(other.width), height(other.height), pixels(other.Data(), other.Data() + other.Size()) {}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) {
        width = other.width;
        height = other.height;
        pixels.assign(other.Data(), other.Data() + other.Size());
        // A target that was using lent memory goes back to its own pixels here; the lent memory
        // itself is not written.
        lent_ = nullptr;
        drawnBy = nullptr;
    }
    return *this;
}

// A move takes the lent pointer along, and clearing it in the source keeps two bitmaps from
// drawing into the same memory. The source keeps its width and height but has no pixels, so Holds
// refuses it unless its area is 0.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : width(other.width), height(other.height), pixels(std::move(other.pixels)), drawnBy(other.drawnBy), lent_(other.lent_) {
    other.lent_ = nullptr;
    other.drawnBy = nullptr;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    width = other.width;
    height = other.height;
    pixels = std::move(other.pixels);
    lent_ = other.lent_;
    drawnBy = other.drawnBy;
    other.lent_ = nullptr;
    other.drawnBy = nullptr;
    return *this;
}

void Bitmap::Lend(uint32_t* memory) {
    // Also covers null when nothing is lent, so lent_ is never null in the copy back below.
    if (memory == lent_) return;
    const size_t size = static_cast<size_t>(width) * height;
    if (memory == nullptr) {
        // Must run while lent_ still points at the old memory, since that is where the current
        // picture is.
        pixels.assign(lent_, lent_ + size);
    } else if (lent_ == nullptr) {
        std::copy(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(std::min(size, pixels.size())), memory);
        // Assigning a new vector gives the storage back, which clear() would not do.
        pixels = std::vector<uint32_t>();
    }
    lent_ = memory;
}

namespace {

// Rows go in fixed blocks of eight pixels, which the compiler turns into vector code even
// at -O2 (where it will not vectorise a loop of unknown length), then the rest one by one.
// Copy is a memcpy per row.
constexpr size_t kBlock = 8;

template <typename Combine>
void CombineRow(uint32_t* __restrict d, const uint32_t* __restrict s, size_t n, Combine combine) {
    // For n = 21 the blocks cover pixels 0 to 15 and the last loop the other 5. The __restrict
    // pointers require that the two rows do not overlap.
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (size_t k = 0; k < kBlock; ++k) d[i + k] = combine(d[i + k], s[i + k]);
    for (; i < n; ++i) d[i] = combine(d[i], s[i]);
}

// destination = (destination | mask) & image, for n pixels.
void MaskRow(uint32_t* __restrict d, const uint32_t* __restrict m, const uint32_t* __restrict s, size_t n) {
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (size_t k = 0; k < kBlock; ++k) d[i + k] = (d[i + k] | m[i + k]) & s[i + k];
    for (; i < n; ++i) d[i] = (d[i] | m[i]) & s[i];
}

bool Holds(const Bitmap& b) {
    // Width, height and pixels are public and can drift apart, so each draw checks this before it
    // computes a row address.
    return b.width >= 0 && b.height >= 0 && b.Size() >= static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
}

// Cuts one axis of the block to both bitmaps. 64-bit so that no sum can overflow.
void ClipAxis(int64_t* d, int64_t* s, int64_t* n, int64_t dLimit, int64_t sLimit) {
    // A block starting left of or above the destination loses that part at the source too: d =
    // -10, s = 0, n = 48 becomes d = 0, s = 10, n = 38. The length may end up 0 or negative, which
    // the callers test for.
    if (*d < 0) {
        *s -= *d;
        *n += *d;
        *d = 0;
    }
    if (*s < 0) {
        *d -= *s;
        *n += *s;
        *s = 0;
    }
    *n = std::min({*n, dLimit - *d, sLimit - *s});
}

}  // namespace

bool Blit(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap& src, int32_t sx,
          int32_t sy, RasterOp op) {
    if (w <= 0 || h <= 0 || !Holds(dst) || !Holds(src)) return false;
    int64_t x = dx, y = dy, srcX = sx, srcY = sy, cw = w, ch = h;
    ClipAxis(&x, &srcX, &cw, dst.width, src.width);
    ClipAxis(&y, &srcY, &ch, dst.height, src.height);
    if (cw <= 0 || ch <= 0) return false;

    // A blit within one bitmap reads from a snapshot, so overlapping blocks come out whole.
    Bitmap snapshot;
    const Bitmap* from = &src;
    // Needed because memcpy and the __restrict rows do not allow overlap. It comes after clipping,
    // so a refused block costs no copy.
    if (&dst == &src) {
        snapshot = src;
        from = &snapshot;
    }

    const size_t n = static_cast<size_t>(cw);
    for (int64_t row = 0; row < ch; ++row) {
        uint32_t* d = dst.Data() + static_cast<size_t>(y + row) * dst.width + x;
        const uint32_t* s = from->Data() + static_cast<size_t>(srcY + row) * from->width + srcX;
        switch (op) {
            case RasterOp::Copy: std::memcpy(d, s, n * sizeof(uint32_t)); break;
            case RasterOp::Or: CombineRow(d, s, n, [](uint32_t a, uint32_t b) { return a | b; }); break;
            case RasterOp::And: CombineRow(d, s, n, [](uint32_t a, uint32_t b) { return a & b; }); break;
        }
    }
    return true;
}

namespace {

// A masked draw's block, cut as Blit cuts it; false when the pair or the block is refused.
struct MaskedBlock {
    int64_t x, y, srcX, srcY, w, h;
};
bool CutMasked(const Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap& mask,
               const Bitmap& image, int32_t sx, int32_t sy, MaskedBlock* b) {
    if (mask.width != image.width || mask.height != image.height) return false;
    // MaskRow's destination may not overlap what it reads, and unlike Blit no snapshot is taken
    // here.
    if (&dst == &mask || &dst == &image) return false;
    if (w <= 0 || h <= 0 || !Holds(dst) || !Holds(mask) || !Holds(image)) return false;
    *b = {dx, dy, sx, sy, w, h};
    // Clipping against the image alone is enough, as the mask has the same size.
    ClipAxis(&b->x, &b->srcX, &b->w, dst.width, image.width);
    ClipAxis(&b->y, &b->srcY, &b->h, dst.height, image.height);
    return b->w > 0 && b->h > 0;
}

}  // namespace

bool BlitMasked(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const Bitmap& mask,
                const Bitmap& image, int32_t sx, int32_t sy) {
    MaskedBlock b;
    if (!CutMasked(dst, dx, dy, w, h, mask, image, sx, sy, &b)) return false;
    for (int64_t row = 0; row < b.h; ++row) {
        const size_t from = static_cast<size_t>(b.srcY + row) * image.width + b.srcX;
        MaskRow(dst.Data() + static_cast<size_t>(b.y + row) * dst.width + b.x, mask.Data() + from, image.Data() + from,
                static_cast<size_t>(b.w));
    }
    return true;
}

namespace {

MaskRuns::Kind KindOf(uint32_t m, uint32_t s) {
    // Holds when each bit set in the image is also set in the mask, as with mask 0x00FFFFFF and
    // image 0x00123456. A black image pixel is therefore opaque under any mask.
    if ((s & ~m) == 0) return MaskRuns::Opaque;  // (d | m) & s == s for every d
    if (m == 0 && s == 0x00FFFFFFu) return MaskRuns::SeeThrough;
    return MaskRuns::Mixed;
}

}  // namespace

MaskRuns MakeMaskRuns(const Bitmap& mask, const Bitmap& image) {
    MaskRuns out;
    if (mask.width != image.width || mask.height != image.height || !Holds(mask) || !Holds(image)) return out;
    // The leading 0 gives height + 1 entries, so row y + 1 can be read for the last row too. A
    // refused pair has no entries at all.
    out.rowStart.push_back(0);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint32_t* m = mask.Data() + static_cast<size_t>(y) * image.width;
        const uint32_t* s = image.Data() + static_cast<size_t>(y) * image.width;
        const size_t rowFirst = out.runs.size();
        for (int32_t x = 0; x < image.width;) {
            const MaskRuns::Kind kind = KindOf(m[x], s[x]);
            int32_t end = x + 1;
            while (end < image.width && KindOf(m[end], s[end]) == kind) ++end;
            out.runs.push_back({x, end - x, kind});
            x = end;
        }
        // Runs of a few pixels (a dither) cost more than they save: such a row is combined whole.
        if ((out.runs.size() - rowFirst) * kBlock > static_cast<size_t>(image.width)) {
            // At width 48, six runs stay (6 * 8 = 48) and seven are replaced. A row narrower than
            // 8 is always replaced, even if it is one opaque run; the pixels stay right because
            // Mixed is the full formula.
            out.runs.resize(rowFirst);
            out.runs.push_back({0, image.width, MaskRuns::Mixed});
        }
        out.rowStart.push_back(out.runs.size());
    }
    return out;
}

bool BlitRuns(Bitmap& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const MaskRuns& runs,
              const Bitmap& mask, const Bitmap& image, int32_t sx, int32_t sy) {
    // Catches the empty result of a refused pair and runs made for another height. That the pair's
    // pixels have not changed since the runs were made is for the caller to ensure.
    if (runs.rowStart.size() != static_cast<size_t>(image.height) + 1) return false;
    MaskedBlock b;
    if (!CutMasked(dst, dx, dy, w, h, mask, image, sx, sy, &b)) return false;
    const int64_t left = b.srcX;
    const int64_t right = b.srcX + b.w;
    for (int64_t row = 0; row < b.h; ++row) {
        uint32_t* d = dst.Data() + static_cast<size_t>(b.y + row) * dst.width + b.x;  // at source column `left`
        const size_t from = static_cast<size_t>(b.srcY + row) * image.width;
        const uint32_t* m = mask.Data() + from;
        const uint32_t* s = image.Data() + from;
        const size_t first = runs.rowStart[static_cast<size_t>(b.srcY + row)];
        const size_t last = runs.rowStart[static_cast<size_t>(b.srcY + row) + 1];
        for (size_t r = first; r < last; ++r) {
            const MaskRuns::Run& run = runs.runs[r];
            // Cuts the run to the visible source columns: with left = 10, a run at 0 of length 12
            // gives a = 10, b = 12, so 2 pixels go to d + 0. The b declared next hides the block b
            // inside this loop.
            const int64_t a = std::max<int64_t>(run.x, left);
            const int64_t b = std::min<int64_t>(run.x + run.length, right);
            if (a >= b) continue;
            const size_t n = static_cast<size_t>(b - a);
            uint32_t* __restrict to = d + (a - left);
            switch (run.kind) {
                case MaskRuns::Opaque: std::memcpy(to, s + a, n * sizeof(uint32_t)); break;
                case MaskRuns::SeeThrough:
                    for (size_t i = 0; i < n; ++i) to[i] &= 0x00FFFFFFu;
                    break;
                case MaskRuns::Mixed: MaskRow(to, m + a, s + a, n); break;
            }
        }
    }
    return true;
}

}  // namespace gfx
