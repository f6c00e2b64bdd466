#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gfx/bitmap.h"

namespace {

using gfx::Bitmap;
using gfx::RasterOp;

uint32_t Combine(uint32_t d, uint32_t s, RasterOp op) {
    switch (op) {
        case RasterOp::Copy: return s;
        case RasterOp::Or: return d | s;
        case RasterOp::And: return d & s;
    }
    return d;
}

// The obvious per-pixel blit, checking every pixel against both bitmaps. True when it
// touched any pixel.
bool ReferenceBlit(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy, RasterOp op) {
    bool touched = false;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int tx = dx + i, ty = dy + j, fx = sx + i, fy = sy + j;
            if (tx < 0 || ty < 0 || tx >= dst.width || ty >= dst.height) continue;
            if (fx < 0 || fy < 0 || fx >= src.width || fy >= src.height) continue;
            dst.at(tx, ty) = Combine(dst.at(tx, ty), src.at(fx, fy), op);
            touched = true;
        }
    return touched;
}

Bitmap Pattern(int32_t w, int32_t h, uint32_t seed) {
    Bitmap b(w, h);
    for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = (seed * 0x9E3779B1u) ^ (static_cast<uint32_t>(i) * 0x01010101u);
    return b;
}

TEST(Raster, EachOperationCombinesPixelByPixel) {
    Bitmap src(2, 1);
    src.pixels = {0x00FF00F0, 0x12345678};
    struct Case {
        RasterOp op;
        std::vector<uint32_t> expected;
    } cases[] = {
        {RasterOp::Copy, {0x00FF00F0, 0x12345678}},
        {RasterOp::Or, {0x0FFF0FFF, 0xFF3FFF7F}},
        {RasterOp::And, {0x000F0000, 0x02040608}},
    };
    for (const auto& c : cases) {
        Bitmap dst(2, 1);
        dst.pixels = {0x0F0F0F0F, 0xEF0FAF0F};
        EXPECT_TRUE(gfx::Blit(dst, 0, 0, 2, 1, src, 0, 0, c.op));
        EXPECT_EQ(dst.pixels, c.expected) << static_cast<int>(c.op);
    }
}

// Every placement of a small block around and across both bitmaps' edges, for every
// operation, against the reference: only pixels inside both move, and the block's source
// and destination origins move together when it is cut.
TEST(Raster, ClipsAtEveryEdgeOfBothBitmaps) {
    const Bitmap src = Pattern(5, 4, 7);
    for (RasterOp op : {RasterOp::Copy, RasterOp::Or, RasterOp::And})
        for (int dx = -7; dx <= 8; ++dx)
            for (int dy = -6; dy <= 7; ++dy)
                for (int sx : {-6, -2, 0, 3, 5})
                    for (int sy : {-5, -1, 0, 2, 4})
                        for (auto [w, h] : {std::pair{4, 3}, {9, 8}, {1, 1}, {0, 3}, {3, -1}}) {
                            Bitmap dst = Pattern(6, 5, 3);
                            Bitmap expected = dst;
                            const bool touched = ReferenceBlit(expected, dx, dy, w, h, src, sx, sy, op);
                            const bool drew = gfx::Blit(dst, dx, dy, w, h, src, sx, sy, op);
                            ASSERT_EQ(dst.pixels, expected.pixels)
                                << "op " << static_cast<int>(op) << " at " << dx << "," << dy << " from " << sx
                                << "," << sy << " size " << w << "x" << h;
                            ASSERT_EQ(drew, touched);
                        }
}

TEST(Raster, ReportsWhetherAnythingWasLeftToDraw) {
    const Bitmap src = Pattern(4, 4, 1);
    Bitmap dst(4, 4);
    struct Case {
        int dx, dy, w, h, sx, sy;
        bool drew;
    } cases[] = {
        {0, 0, 4, 4, 0, 0, true},     {3, 3, 5, 5, 0, 0, true},  {4, 0, 1, 1, 0, 0, false},
        {0, 0, 2, 2, 4, 0, false},    {-2, 0, 2, 2, 0, 0, false}, {0, 0, 2, 2, 0, -2, false},
        {0, 0, -3, 2, 0, 0, false},   {0, 0, 2, 0, 0, 0, false},
        {-2147483647 - 1, 0, 2147483647, 1, 0, 0, false},  // no overflow at the extremes
        {2147483647, 2147483647, 2147483647, 2147483647, -2147483647 - 1, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gfx::Blit(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, RasterOp::Copy), c.drew)
            << c.dx << "," << c.dy << " " << c.w << "x" << c.h << " from " << c.sx << "," << c.sy;
}

TEST(Raster, OverlappingBlitWithinOneBitmapReadsTheOriginal) {
    Bitmap b(4, 1);
    b.pixels = {1, 2, 3, 4};
    gfx::Blit(b, 1, 0, 3, 1, b, 0, 0, RasterOp::Copy);
    EXPECT_EQ(b.pixels, (std::vector<uint32_t>{1, 1, 2, 3}));
}

}  // namespace

namespace {

// A pair as the pictures are: opaque runs (white mask, any colour), see-through runs (black
// mask, white image) and a few pixels of neither.
std::pair<Bitmap, Bitmap> SpriteLikePair() {
    Bitmap mask(5, 4);
    Bitmap image(5, 4);
    const char* rows[] = {"oo..o", ".ooo.", "o.x.o", "xx..o"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const char c = rows[y][x];
            mask.at(x, y) = c == 'o' ? 0x00FFFFFFu : c == '.' ? 0 : 0x00F0F0F0u + static_cast<uint32_t>(x);
            image.at(x, y) = c == '.' ? 0x00FFFFFFu : 0x00102030u * static_cast<uint32_t>(x + y + 1);
        }
    return {mask, image};
}

// The one-pass masked draw, and the one through the pair's runs, give exactly the pixels of
// OR-ing the mask, then AND-ing the image, at every placement across the edges, whatever
// lies below (top bytes too); a pair of two sizes is refused.
TEST(Raster, MaskedBlitIsOrThenAndInOnePass) {
    for (const auto& [mask, image] : {std::pair{Pattern(5, 4, 11), Pattern(5, 4, 12)}, SpriteLikePair()}) {
        const gfx::MaskRuns runs = gfx::MakeMaskRuns(mask, image);
        for (int dx = -6; dx <= 7; ++dx)
            for (int dy = -5; dy <= 6; ++dy)
                for (int sx : {-3, 0, 2})
                    for (int sy : {-2, 0, 3})
                        for (auto [w, h] : {std::pair{4, 3}, {9, 8}, {1, 1}, {0, 2}}) {
                            Bitmap dst = Pattern(6, 5, 3);
                            Bitmap expected = dst;
                            const bool touched = ReferenceBlit(expected, dx, dy, w, h, mask, sx, sy, RasterOp::Or);
                            ReferenceBlit(expected, dx, dy, w, h, image, sx, sy, RasterOp::And);
                            Bitmap byRuns = dst;
                            ASSERT_EQ(gfx::BlitMasked(dst, dx, dy, w, h, mask, image, sx, sy), touched);
                            ASSERT_EQ(gfx::BlitRuns(byRuns, dx, dy, w, h, runs, mask, image, sx, sy), touched);
                            ASSERT_EQ(dst.pixels, expected.pixels)
                                << "at " << dx << "," << dy << " from " << sx << "," << sy << " size " << w << "x" << h;
                            ASSERT_EQ(byRuns.pixels, expected.pixels)
                                << "runs at " << dx << "," << dy << " from " << sx << "," << sy << " size " << w << "x" << h;
                        }
    }
    Bitmap dst(6, 5);
    EXPECT_FALSE(gfx::BlitMasked(dst, 0, 0, 4, 4, Pattern(4, 4, 1), Pattern(5, 4, 1), 0, 0));
    EXPECT_TRUE(gfx::MakeMaskRuns(Pattern(4, 4, 1), Pattern(5, 4, 1)).runs.empty());
}

}  // namespace

// The back buffer drawn into the window's memory: drawing lands there, a copy owns its
// pixels, and the content goes along each way.
TEST(Raster, ALentBitmapDrawsIntoTheLendersMemory) {
    Bitmap b(3, 2, 7);
    std::vector<uint32_t> window(6, 0);
    b.Lend(window.data());
    EXPECT_EQ(window, std::vector<uint32_t>(6, 7));  // its own pixels went in
    EXPECT_TRUE(b.pixels.empty());
    ASSERT_TRUE(gfx::Blit(b, 1, 1, 2, 1, Bitmap(2, 1, 9), 0, 0, RasterOp::Copy));
    EXPECT_EQ(window, (std::vector<uint32_t>{7, 7, 7, 7, 9, 9}));

    const Bitmap copy = b;
    window[0] = 1;
    EXPECT_EQ(copy.pixels, (std::vector<uint32_t>{7, 7, 7, 7, 9, 9}));

    std::vector<uint32_t> other(6, 5);  // another lender's memory: its content is the lender's
    b.Lend(other.data());
    EXPECT_EQ(b.at(0, 0), 5u);
    b.Lend(nullptr);
    EXPECT_EQ(b.pixels, std::vector<uint32_t>(6, 5));
}
