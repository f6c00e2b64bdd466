/*
 * Tests how a sprite loads, clips and draws, by comparing pixels on a 480 x 360 surface. Pictures
 * are built in memory as DIB bytes and kept in a map by name; Lookup hands them to gfx::Pictures,
 * from which Sprite::Load takes its image and mask. The surface, the map and the Pictures object
 * are shared statics that SetUp renews for each test. A test that draws more than once must also
 * repaint the surface itself, because the checks cover untouched pixels too.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gfx/pictures.h"
#include "gfx/resources.h"
#include "gfx/sprite.h"
#include "tests/dib_writer.h"

namespace {

using dibw::Bytes;
using Rows = std::vector<std::vector<uint8_t>>;

// No coded pixel has this value: read as a code it would be column 1445, row 2650, far outside the
// fixtures. An untouched pixel therefore can't pass for a drawn one.
constexpr uint32_t kPaper = 0x5A5A5A;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// A function static, so that Lookup, a plain function with no object to hold state, can reach it.
std::map<std::string, Bytes>& Pictures() {
    static std::map<std::string, Bytes> pictures;
    return pictures;
}

// The result points into the map's own bytes and is good until that entry is replaced or cleared.
// Adding other names does not move it. An unknown name gives an empty result.
gfx::ResourceBytes Lookup(const char* name) {
    const auto it = Pictures().find(name);
    if (it == Pictures().end()) return {};
    return {it->second.data(), it->second.size()};
}

// Each pixel of the tree fixture names its own column and row, so a drawn pixel tells
// which source pixel it came from.
uint32_t Code(int32_t x, int32_t y) { return static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y); }

// Code keeps the row in the low 12 bits and the column above them, so both must stay below 4096 to
// fit 24 bits. The tree's last pixel, column 99 and row 259, is 0x063103. At 24 bits per pixel the
// codes need no palette.
Bytes CodedPicture(int32_t w, int32_t h) {
    std::vector<std::vector<uint32_t>> rows(h, std::vector<uint32_t>(w));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) rows[y][x] = Code(x, y);
    dibw::Header header;
    header.width = w;
    header.height = h;
    header.bitCount = 24;
    return dibw::PackDib(header, dibw::PackRgbRows(rows));
}

// Cells are palette indices, not colours. The size is taken from the rows, so there must be at
// least one and all must be equally long.
Bytes Indexed(int bitCount, const Rows& rows, const std::vector<uint32_t>& palette) {
    dibw::Header header;
    header.width = static_cast<int32_t>(rows[0].size());
    header.height = static_cast<int32_t>(rows.size());
    header.bitCount = static_cast<uint16_t>(bitCount);
    header.palette = palette;
    return dibw::PackDib(header, dibw::PackRows(rows, bitCount));
}

// A 4 x 3 masked picture: 1 in the mask is opaque. The image is white under every
// transparent pixel and has an opaque white and an opaque black of its own.
const Rows kPuffMask = {{1, 0, 1, 1}, {0, 0, 1, 0}, {1, 1, 1, 1}};
// Index 0, white, lies under the transparent cells but is also opaque in the last row, third
// column. A draw that took white itself for transparent would lose that pixel.
const Rows kPuffImage = {{1, 0, 2, 3}, {0, 0, 4, 0}, {5, 6, 0, 7}};
const std::vector<uint32_t> kPuffColours = {kWhite, 0xFF0000, 0x00FF00, 0x0000FF, kBlack, 0x123456, 0x808080, 0xFFFF00};

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        Pictures().clear();
        Pictures()["TREE"] = CodedPicture(100, 260);
        Pictures()["SMALL"] = CodedPicture(20, 10);
        Pictures()["PUFF"] = Indexed(8, kPuffImage, kPuffColours);
        Pictures()["PUFF_MASK"] = Indexed(1, kPuffMask, {kBlack, kWhite});
        // Bits and palette are both swapped, so each cell still resolves to the same black or
        // white. Only a loader that goes by the colour and not by the raw index treats the two
        // masks alike.
        Rows inverted = kPuffMask;
        for (auto& row : inverted)
            for (auto& v : row) v ^= 1;
        Pictures()["PUFF_MASK_WHITE_FIRST"] = Indexed(1, inverted, {kWhite, kBlack});
        // Replaces the previous test's pictures, which were made from the bytes cleared above, and
        // starts the count of held pictures afresh.
        Pics() = gfx::Pictures(Lookup);
        Clear();
    }
    static gfx::Bitmap& Surface() {
        static gfx::Bitmap surface(480, 360);
        return surface;
    }
    static gfx::Pictures& Pics() {
        static gfx::Pictures pictures(Lookup);
        return pictures;
    }
    static void Clear() { std::fill(Surface().pixels.begin(), Surface().pixels.end(), kPaper); }
    static uint32_t At(int32_t x, int32_t y) { return Surface().at(x, y); }

    // The whole surface: the tree's source block at (sx, sy) inside the rectangle, paper outside.
    static void ExpectTreeDrawn(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) {
        // Counts each wrong pixel but reports the first three, so a shifted picture does not flood
        // the log. A width of 0 leaves no pixel inside, which makes this a check that the whole
        // surface is still paper.
        int wrong = 0;
        for (int32_t y = 0; y < 360; ++y)
            for (int32_t x = 0; x < 480; ++x) {
                const bool inside = x >= dx && x < dx + w && y >= dy && y < dy + h;
                // Steps from the rectangle's corner are added to the source corner. With dx = 0
                // and sx = 30, surface column 0 must show source column 30.
                const uint32_t want = inside ? Code(sx + x - dx, sy + y - dy) : kPaper;
                if (At(x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << At(x, y) << " not " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
};

// A cut at the left or top moves the source start to the number of columns or rows cut off, in
// place of the stored srcX or srcY: x = -30 with srcX = 5 reads from column 30, not 35, and leaves
// 100 - 30 = 70 columns. The far-off case starts at the lowest int32_t, whose negation does not
// fit the type.
TEST_F(SpriteTest, ClipsLikeTheGameExpects) {
    struct Case {
        const char* name;
        int32_t x, y, width, height, srcX, srcY;
        // True does not mean that pixels were drawn. A sprite that starts beyond the right or
        // bottom edge, at x = 481 or y = 361, gives true; one cut down to no width or height, as
        // at x = 480, gives false.
        bool result;
        int32_t dx, dy, w, h, sx, sy;  // what reaches the surface; w = 0 for nothing
    } cases[] = {
        {"LeftClipStartsAtTheCutColumn", -30, 50, 100, 260, 0, 0, 1, 0, 50, 70, 260, 30, 0},
        {"LeftClipReplacesStoredSrcX", -30, 50, 100, 260, 5, 0, 1, 0, 50, 70, 260, 30, 0},
        {"RightClip", 470, 0, 100, 260, 0, 0, 1, 470, 0, 10, 260, 0, 0},
        {"BelowTheWindowRejected", 0, 361, 100, 260, 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {"AtTheBottomEdgeHeightZero", 0, 360, 100, 260, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"RightOfTheWindowRejected", 481, 0, 100, 260, 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {"AtTheRightEdgeWidthZero", 480, 0, 100, 260, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"TopClipStartsAtTheCutRow", 200, -250, 100, 260, 0, 0, 1, 200, 0, 100, 10, 0, 250},
        {"BottomClipShowsTheTip", 300, 330, 100, 260, 0, 0, 1, 300, 330, 100, 30, 0, 0},
        {"CropWithSourceOffset", 200, 100, 40, 20, 10, 5, 1, 200, 100, 40, 20, 10, 5},
        {"TopClipReplacesStoredSrcY", 10, -20, 40, 50, 3, 7, 1, 10, 0, 40, 30, 3, 20},
        {"WhollyLeftDrawsNothing", -100, 0, 100, 260, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"NegativeWidthDrawsNothing", 10, 10, -5, 260, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"FarOffDoesNotOverflow", -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    gfx::Sprite tree;
    ASSERT_TRUE(tree.Load(&Pics(), "TREE"));
    ASSERT_EQ(tree.width, 100);
    ASSERT_EQ(tree.height, 260);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // All six fields are set for each case, so nothing carries over from the case before; the
        // picture itself is loaded once.
        tree.x = c.x;
        tree.y = c.y;
        tree.width = c.width;
        tree.height = c.height;
        tree.srcX = c.srcX;
        tree.srcY = c.srcY;
        EXPECT_EQ(tree.Draw(Surface()), c.result);
        ExpectTreeDrawn(c.dx, c.dy, c.w, c.h, c.sx, c.sy);
        // Drawing never moves the sprite.
        EXPECT_EQ(tree.x, c.x);
        EXPECT_EQ(tree.y, c.y);
        EXPECT_EQ(tree.width, c.width);
        EXPECT_EQ(tree.height, c.height);
        EXPECT_EQ(tree.srcX, c.srcX);
        EXPECT_EQ(tree.srcY, c.srcY);
    }
}

// Under every black mask pixel whatever was drawn before shows unchanged; under every
// white one the image's own colour, white and black included. Also when cut at the left,
// where mask and image must be read from the same column.
TEST_F(SpriteTest, MaskedSpriteKeepsTheBackgroundWhereItsMaskIsBlack) {
    for (const char* mask : {"PUFF_MASK", "PUFF_MASK_WHITE_FIRST"})
        for (int32_t x : {100, -1, 477}) {
            SCOPED_TRACE(std::string(mask) + " at " + std::to_string(x));
            // The multiplier is odd, so the low 24 bits differ for all 172800 pixels. Background
            // copied from a wrong place would show.
            for (size_t i = 0; i < Surface().pixels.size(); ++i)
                Surface().pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
            // Taken before the draw, since the wanted background is different at each pixel.
            const gfx::Bitmap before = Surface();
            gfx::Sprite puff;
            ASSERT_TRUE(puff.Load(&Pics(), "PUFF", mask));
            ASSERT_TRUE(puff.HasMask());
            puff.x = x;
            puff.y = 357;  // its last row falls below the window
            EXPECT_TRUE(puff.Draw(Surface()));
            for (int32_t py = 0; py < 360; ++py)
                for (int32_t px = 0; px < 480; ++px) {
                    // At x = -1 surface column 0 is picture column 1. In the last row its mask is
                    // 1 and its image index 6, so 0x808080 is wanted; in the first row its mask is
                    // 0 and the background must remain.
                    const int32_t ix = px - x, iy = py - 357;
                    const bool over = ix >= 0 && ix < 4 && iy >= 0 && iy < 3;
                    const uint32_t want = over && kPuffMask[iy][ix] != 0 ? kPuffColours[kPuffImage[iy][ix]]
                                                                         : before.at(px, py);
                    // Stops the test at the first wrong pixel, which also skips the positions and
                    // masks still to come.
                    ASSERT_EQ(At(px, py), want) << px << "," << py;
                }
        }
}

TEST_F(SpriteTest, MissingMaskDrawsOpaqueWhiteIncluded) {
    gfx::Sprite puff;
    // False here reports the mask alone. The image has been loaded and will draw, so a caller who
    // needs to know whether there is a picture must ask HasImage.
    EXPECT_FALSE(puff.Load(&Pics(), "PUFF", "NO_SUCH_MASK"));
    EXPECT_TRUE(puff.HasImage());
    EXPECT_FALSE(puff.HasMask());
    EXPECT_EQ(puff.width, 4);
    EXPECT_TRUE(puff.Draw(Surface()));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(x, y), kPuffColours[kPuffImage[y][x]]) << x << "," << y;
    EXPECT_EQ(At(4, 0), kPaper);
}

TEST_F(SpriteTest, SecondLoadReplacesTheFirst) {
    gfx::Sprite s;
    ASSERT_TRUE(s.Load(&Pics(), "TREE"));
    ASSERT_TRUE(s.Load(&Pics(), "SMALL"));
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 10);
    s.Draw(Surface());
    // Both pictures carry the same codes where they overlap, so it is the paper outside 20 x 10
    // that proves the tree is gone.
    ExpectTreeDrawn(0, 0, 20, 10, 0, 0);
}

TEST_F(SpriteTest, FailedImageLoadLeavesNoImageAndKeepsTheSize) {
    gfx::Sprite fresh;
    // The mask named here exists; it stays unloaded because the image comes first and its failure
    // ends the load.
    EXPECT_FALSE(fresh.Load(&Pics(), "NO_SUCH_PICTURE", "PUFF_MASK"));
    EXPECT_FALSE(fresh.HasImage());
    EXPECT_FALSE(fresh.HasMask());  // the mask step is never reached
    EXPECT_EQ(fresh.width, 0);
    EXPECT_FALSE(fresh.Draw(Surface()));

    gfx::Sprite s;
    ASSERT_TRUE(s.Load(&Pics(), "TREE"));
    // Thirty bytes are fewer than the 40 of a BITMAPINFOHEADER, and the size field reads
    // 0xFFFFFFFF.
    Pictures()["BROKEN"] = Bytes(30, 0xFF);
    // The failed load drops the tree that was there but leaves its 100 x 260, so a width above 0
    // is no sign of an image.
    EXPECT_FALSE(s.Load(&Pics(), "BROKEN"));
    EXPECT_FALSE(s.HasImage());
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 260);
    EXPECT_FALSE(s.Draw(Surface()));
    ExpectTreeDrawn(0, 0, 0, 0, 0, 0);
}

TEST_F(SpriteTest, WithoutPicturesASpriteLoadsNothingAndDrawsNothing) {
    gfx::Sprite s;
    EXPECT_FALSE(s.Load(nullptr, "TREE"));
    EXPECT_FALSE(s.HasImage());
    EXPECT_EQ(s.width, 0);
    EXPECT_FALSE(s.Draw(Surface()));
}

// The run's pictures are decoded once and shared: two sprites of one picture hold one
// bitmap, and let go of it when they go.
TEST_F(SpriteTest, SpritesShareTheRunsPicturesAndLetGoOfThem) {
    {
        // The inner scope ends both sprites before the last count is taken.
        gfx::Sprite a, b;
        ASSERT_TRUE(a.Load(&Pics(), "PUFF", "PUFF_MASK"));
        ASSERT_TRUE(b.Load(&Pics(), "PUFF", "PUFF_MASK"));
        // The count is of holders, not of bitmaps: two sprites with two pictures each give 4,
        // though only two bitmaps are shared.
        EXPECT_EQ(Pics().HeldBySprites(), 4);  // an image and a mask each
        EXPECT_EQ(Pics().Find("PUFF").get(), Pics().Find("PUFF").get());
    }
    EXPECT_EQ(Pics().HeldBySprites(), 0);
}

}  // namespace
