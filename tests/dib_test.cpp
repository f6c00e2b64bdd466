#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx/dib.h"
#include "tests/dib_writer.h"
#include "tests/largest_allocation.h"

namespace {

using dibw::Bytes;
using dibw::Header;
using Rows = std::vector<std::vector<uint8_t>>;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;

std::vector<uint32_t> Grey16() {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 16; ++i) p.push_back(i * 0x111111u);
    return p;
}

// The expected picture: palette colours of `rows` (top row first).
std::vector<uint32_t> Expect(const Rows& rows, const std::vector<uint32_t>& palette) {
    std::vector<uint32_t> out;
    for (const auto& row : rows)
        for (uint8_t i : row) out.push_back(palette[i]);
    return out;
}

Bytes Plain(int bitCount, const Rows& rows, const std::vector<uint32_t>& palette, bool topDown = false) {
    Header h;
    h.width = static_cast<int32_t>(rows[0].size());
    h.height = static_cast<int32_t>(rows.size()) * (topDown ? -1 : 1);
    h.bitCount = static_cast<uint16_t>(bitCount);
    h.palette = palette;
    return dibw::PackDib(h, dibw::PackRows(rows, bitCount, topDown));
}

Bytes Rle(uint16_t bitCount, int32_t width, int32_t height, const std::vector<uint32_t>& palette, const Bytes& stream) {
    Header h;
    h.width = width;
    h.height = height;
    h.bitCount = bitCount;
    h.compression = bitCount == 4 ? 2 : 1;
    h.palette = palette;
    return dibw::PackDib(h, stream);
}

enum class Kind { Dib, BmpFile, Icon };

bool DecodeAs(Kind kind, const Bytes& bytes, gfx::Bitmap* out) {
    switch (kind) {
        case Kind::Dib: return gfx::DecodeDib(bytes.data(), bytes.size(), out);
        case Kind::BmpFile: return gfx::DecodeBmpFile(bytes.data(), bytes.size(), out);
        case Kind::Icon: return gfx::DecodeIcon(bytes.data(), bytes.size(), out);
    }
    return false;
}

struct GoodCase {
    std::string name;
    Kind kind;
    Bytes bytes;
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
};

const Rows kBits = {{0, 1, 0}, {1, 1, 0}};  // odd width: rows padded to 32 bits

// A 4-bit RLE stream, 7 x 4, stored bottom row first:
//   bottom row: an encoded run of 5 alternating 1 and 2; end of line
//   next row: an absolute run of 5 (three bytes, padded to four); an encoded run of one 8;
//             end of line
//   a delta 4 right and 1 up, into the top row; an encoded run of three 7s; end of bitmap
// The row the delta skips, and every pixel never written, keep colour 0.
const Bytes kRle4Stream = {5, 0x12, 0, 0,                          //
                           0, 5, 0x34, 0x56, 0x60, 0x00, 1, 0x80, 0, 0,  //
                           0, 2, 4, 1,                             //
                           3, 0x77, 0, 1};
const Rows kRle4Picture = {{0, 0, 0, 0, 7, 7, 7},
                           {0, 0, 0, 0, 0, 0, 0},
                           {3, 4, 5, 6, 6, 8, 0},
                           {1, 2, 1, 2, 1, 0, 0}};

Bytes IconImage() {
    // 2 x 2, 8-bit, then the AND mask; bottom row first in both.
    Header h;
    h.width = 2;
    h.height = 4;
    h.bitCount = 8;
    h.palette = {kBlack, kRed, 0x00FF00, 0x0000FF};
    Bytes bits = dibw::PackRows({{1, 2}, {3, 0}}, 8);
    const Bytes mask = dibw::PackRows({{0, 1}, {0, 0}}, 1);  // top right pixel hidden
    bits.insert(bits.end(), mask.begin(), mask.end());
    return dibw::PackDib(h, bits);
}

std::vector<GoodCase> GoodCases() {
    std::vector<GoodCase> cases;
    cases.push_back({"OneBitWhiteFirstKeepsItsTable", Kind::Dib, Plain(1, kBits, {kWhite, kBlack}), 3, 2,
                     Expect(kBits, {kWhite, kBlack})});
    cases.push_back({"OneBitBlackFirstKeepsItsTable", Kind::Dib, Plain(1, kBits, {kBlack, kWhite}), 3, 2,
                     Expect(kBits, {kBlack, kWhite})});
    cases.push_back({"OneBitRedAndWhiteStaysRed", Kind::Dib, Plain(1, kBits, {kRed, kWhite}), 3, 2,
                     Expect(kBits, {kRed, kWhite})});
    const Rows four = {{1, 2, 3, 4, 15}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}};
    cases.push_back({"FourBitOddWidthNibbleOrder", Kind::Dib, Plain(4, four, Grey16()), 5, 3, Expect(four, Grey16())});
    const Rows eight = {{0, 1, 2}, {3, 4, 5}};
    const std::vector<uint32_t> six = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    cases.push_back({"EightBitBottomUp", Kind::Dib, Plain(8, eight, six), 3, 2, Expect(eight, six)});
    cases.push_back({"EightBitTopDown", Kind::Dib, Plain(8, eight, six, true), 3, 2, Expect(eight, six)});
    {
        Header h;
        h.headerSize = 124;
        h.width = 3;
        h.height = 2;
        h.bitCount = 8;
        h.palette = six;
        cases.push_back({"V5HeaderBySize", Kind::Dib, dibw::PackDib(h, dibw::PackRows(eight, 8)), 3, 2,
                         Expect(eight, six)});
    }
    cases.push_back({"TwentyFourBit", Kind::Dib, [] {
                         Header h;
                         h.width = 2;
                         h.height = 2;
                         h.bitCount = 24;
                         return dibw::PackDib(h, dibw::PackRgbRows({{0x123456, 0xABCDEF}, {kRed, kWhite}}));
                     }(),
                     2, 2, {0x123456, 0xABCDEF, kRed, kWhite}});
    cases.push_back({"Rle4RunsAbsoluteEndOfLineDeltaEnd", Kind::Dib, Rle(4, 7, 4, Grey16(), kRle4Stream), 7, 4,
                     Expect(kRle4Picture, Grey16())});
    {
        // An encoded run, an end of line, an absolute run (odd, padded), then the end of
        // the bitmap before the top row, which keeps colour 0.
        Header h;
        h.width = 3;
        h.height = 3;
        h.compression = 1;
        h.palette = std::vector<uint32_t>(10, 0x202020);
        h.palette[1] = kRed;
        h.palette[9] = kWhite;
        const Bytes stream = {2, 1, 0, 0, 0, 3, 9, 1, 9, 0, 0, 1};
        const Rows picture = {{0, 0, 0}, {9, 1, 9}, {1, 1, 0}};
        cases.push_back({"Rle8EncodedAbsoluteAndEarlyEnd", Kind::Dib, dibw::PackDib(h, stream), 3, 3,
                         Expect(picture, h.palette)});
    }
    {
        const Bytes dib = Plain(8, eight, six);
        cases.push_back({"BmpFileSkipsItsFileHeader", Kind::BmpFile, dibw::ToBmpFile(dib, 14 + 40 + 6 * 4), 3, 2,
                         Expect(eight, six)});
    }
    // The most pixels two bytes may stand for: a stream that only ends the bitmap.
    cases.push_back({"RleEndOnlyGivesColourZero", Kind::Dib, Rle(4, 255, 1, Grey16(), {0, 1}), 255, 1,
                     std::vector<uint32_t>(255, Grey16()[0])});
    cases.push_back({"IconHiddenWhereAndMaskIsSet", Kind::Icon, dibw::ToIcon(IconImage(), 2, 2), 2, 2,
                     {0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0xFF000000}});
    return cases;
}

TEST(DibDecode, GoodPicturesDecodeToTheirColours) {
    for (const auto& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        gfx::Bitmap out;
        ASSERT_TRUE(DecodeAs(c.kind, c.bytes, &out));
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        EXPECT_EQ(out.pixels, c.pixels);
    }
}

// Every good picture cut short at every length fails, reads nothing past the cut (the copy
// is exactly that long, for the sanitizers) and leaves the output alone.
TEST(DibDecode, EveryTruncationFailsCleanly) {
    for (const auto& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        for (size_t len = 0; len < c.bytes.size(); ++len) {
            const Bytes cut(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(len));
            gfx::Bitmap out(1, 1, 0xC0FFEE);
            ASSERT_FALSE(DecodeAs(c.kind, cut, &out)) << "length " << len;
            ASSERT_EQ(out.pixels, std::vector<uint32_t>{0xC0FFEE});
        }
    }
}

// Straight into a buffer of the picture's size (lent, as the back buffer is): the same
// pixels, over whatever it held, and no picture made on the side. Another size is refused.
TEST(DibDecode, IntoABufferOfItsSizeGivesTheSamePixels) {
    for (const auto& c : GoodCases()) {
        if (c.kind != Kind::Dib) continue;
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> memory(static_cast<size_t>(c.width) * c.height, 0xC0FFEE);
        gfx::Bitmap target(c.width, c.height);
        target.Lend(memory.data());
        testing_memory::largestAllocation = 0;
        ASSERT_TRUE(gfx::DecodeDibInto(c.bytes.data(), c.bytes.size(), &target));
        EXPECT_LE(testing_memory::largestAllocation, size_t{256} * 4) << "the colour table only";
        EXPECT_EQ(memory, c.pixels);

        for (const auto& [width, height] : {std::pair{c.width + 1, c.height}, std::pair{c.width, c.height - 1}}) {
            gfx::Bitmap other(width, height, 0xC0FFEE);
            EXPECT_FALSE(gfx::DecodeDibInto(c.bytes.data(), c.bytes.size(), &other));
            EXPECT_EQ(other.pixels, std::vector<uint32_t>(other.pixels.size(), 0xC0FFEE));
        }
    }
}

struct BadCase {
    std::string name;
    Kind kind;
    Bytes bytes;
};

Bytes WithHeader(Header h, const Bytes& bits) { return dibw::PackDib(h, bits); }

Header Small(uint16_t bitCount, int32_t width, int32_t height, uint32_t compression = 0) {
    Header h;
    h.width = width;
    h.height = height;
    h.bitCount = bitCount;
    h.compression = compression;
    if (bitCount <= 8) h.palette = std::vector<uint32_t>(1u << bitCount, kWhite);
    return h;
}

Bytes Patched(Bytes b, size_t at, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) b[at++] = v;
    return b;
}

std::vector<BadCase> BadCases() {
    const Bytes eightBits = dibw::PackRows({{0, 1}, {1, 0}}, 8);
    const Bytes good = WithHeader(Small(8, 2, 2), eightBits);
    const auto rle4 = [](int32_t w, int32_t h, const Bytes& stream) { return WithHeader(Small(4, w, h, 2), stream); };
    std::vector<BadCase> cases = {
        {"CoreHeaderSize12", Kind::Dib, Patched(good, 0, {12})},
        {"UnknownHeaderSize64", Kind::Dib, Patched(good, 0, {64})},
        {"HeaderSizePastTheData", Kind::Dib, Patched(Plain(8, {{0}}, {kRed}), 0, {124})},
        {"TwoPlanes", Kind::Dib, Patched(good, 12, {2})},
        {"ZeroWidth", Kind::Dib, WithHeader(Small(8, 0, 2), eightBits)},
        {"NegativeWidth", Kind::Dib, WithHeader(Small(8, -2, 2), eightBits)},
        {"ZeroHeight", Kind::Dib, WithHeader(Small(8, 2, 0), eightBits)},
        // One pixel past the cap on width x height, with every row present.
        {"PastTheSizeCapRefused", Kind::Dib, WithHeader(Small(1, 4097, 4096), Bytes(516 * 4096, 0))},
        {"HugeHeightRefused", Kind::Dib, WithHeader(Small(1, 1, -2147483647 - 1), eightBits)},
        {"SixteenBitsPerPixel", Kind::Dib, WithHeader(Small(16, 2, 2), Bytes(16, 0))},
        {"TwoBitsPerPixel", Kind::Dib, WithHeader(Small(2, 2, 2), Bytes(8, 0))},
        {"BitfieldsCompression", Kind::Dib, WithHeader(Small(8, 2, 2, 3), eightBits)},
        {"Rle4AtEightBits", Kind::Dib, WithHeader(Small(8, 2, 2, 2), {0, 1})},
        {"RleTopDown", Kind::Dib, rle4(2, -2, {0, 1})},
        {"MoreColoursUsedThanBitsAllow", Kind::Dib, [&] {
             Header h = Small(1, 2, 2);
             h.coloursUsed = 3;
             h.palette.push_back(kRed);
             return WithHeader(h, dibw::PackRows({{0, 1}, {1, 0}}, 1));
         }()},
        {"IndexPastAShortTable", Kind::Dib, [] {
             Header h = Small(4, 2, 1);
             h.palette = {kWhite, kBlack, kRed};
             return WithHeader(h, dibw::PackRows({{1, 5}}, 4));
         }()},
        {"RleEncodedRunPastTheRightEdge", Kind::Dib, rle4(4, 1, {5, 0x11, 0, 1})},
        {"RleAbsoluteRunPastTheRightEdge", Kind::Dib, rle4(4, 1, {1, 0x11, 0, 4, 0x12, 0x30, 0, 1})},
        {"RleDeltaPastTheRightEdge", Kind::Dib, rle4(4, 2, {0, 2, 5, 0, 0, 1})},
        {"RleDeltaPastTheTop", Kind::Dib, rle4(4, 2, {0, 2, 0, 3, 0, 1})},
        {"RleRunAboveTheTopRow", Kind::Dib, rle4(2, 1, {2, 0x11, 0, 0, 1, 0x11, 0, 1})},
        {"RleTooManyEndsOfLine", Kind::Dib, rle4(2, 1, {0, 0, 0, 0, 0, 1})},
        {"RleNoEndOfBitmap", Kind::Dib, rle4(2, 1, {2, 0x11, 0, 0})},
        // Headers that promise far more than the bytes hold, refused before anything is made.
        {"RowsMissingBelowTheCap", Kind::Dib, WithHeader(Small(8, 3000, 3000), eightBits)},
        {"RleMorePixelsThanItsBytesCanGive", Kind::Dib, rle4(256, 1, {0, 1})},
        {"RleHugeAndNearlyEmpty", Kind::Dib, rle4(4000, 4000, {0, 1})},
        {"RleRunIndexPastTheTable", Kind::Dib, [] {
             Header h = Small(4, 2, 1, 2);
             h.palette = {kWhite, kBlack};
             return WithHeader(h, {2, 0x12, 0, 1});
         }()},
        {"RleAbsoluteIndexPastTheTable", Kind::Dib, [] {
             Header h = Small(4, 4, 1, 2);
             h.palette = {kWhite, kBlack};
             return WithHeader(h, {0, 3, 0x01, 0x30, 0, 1});
         }()},
        {"BmpFileWithoutMagic", Kind::BmpFile, Patched(dibw::ToBmpFile(good, 14 + 40 + 1024), 0, {'X'})},
        {"BmpFilePixelsInsideTheHeader", Kind::BmpFile, dibw::ToBmpFile(good, 20)},
        {"BmpFilePixelsPastTheEnd", Kind::BmpFile, dibw::ToBmpFile(good, 0x7FFFFFF0)},
    };
    const Bytes icon = dibw::ToIcon(IconImage(), 2, 2);
    const Bytes icons[] = {
        Patched(icon, 0, {1}),                        // reserved
        Patched(icon, 2, {2}),                        // a cursor, not an icon
        Patched(icon, 4, {0}),                        // no images
        Patched(icon, 18, {0xF0, 0xFF, 0, 0}),        // image offset past the end
        Patched(icon, 14, {0xFF, 0xFF, 0, 0}),        // image size past the end
        Patched(icon, 22 + 8, {3}),                   // odd doubled height
        Patched(icon, 22 + 16, {1}),                  // run-length encoded
        Patched(icon, 22 + 4, {0xB8, 0x0B, 0, 0, 0x70, 0x17}),  // 3000 x 3000, rows missing
        Bytes(icon.begin(), icon.end()),              // AND mask cut off (below)
    };
    for (size_t i = 0; i < std::size(icons); ++i) {
        Bytes b = icons[i];
        if (i + 1 == std::size(icons)) {
            b.resize(b.size() - 8);
            b[14] = static_cast<uint8_t>(b[14] - 8);  // and say so in the directory
        }
        cases.push_back({"BadIcon" + std::to_string(i), Kind::Icon, b});
    }
    return cases;
}

// Each rejection also allocates next to nothing: no picture is made before its data is seen
// to be there.
TEST(DibDecode, MalformedPicturesFailAndLeaveTheOutputAlone) {
    for (const auto& c : BadCases()) {
        SCOPED_TRACE(c.name);
        gfx::Bitmap out(1, 1, 0xC0FFEE);
        testing_memory::largestAllocation = 0;
        EXPECT_FALSE(DecodeAs(c.kind, c.bytes, &out));
        EXPECT_LT(testing_memory::largestAllocation, size_t{64} * 1024);
        EXPECT_EQ(out.width, 1);
        EXPECT_EQ(out.pixels, std::vector<uint32_t>{0xC0FFEE});
    }
}

// A table one entry short of full must not take the unchecked fast loop: its last index is
// one past the table.
TEST(DibDecode, ATableOneShortOfFullChecksEveryIndex) {
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const uint8_t missing = static_cast<uint8_t>((1u << bits) - 1);
        std::vector<uint32_t> palette;
        for (uint32_t i = 0; i < missing; ++i) palette.push_back(0x010101u * (i + 1));
        const Rows within = {{0, static_cast<uint8_t>(missing - 1), 0}};
        gfx::Bitmap out;
        ASSERT_TRUE(DecodeAs(Kind::Dib, Plain(bits, within, palette), &out));
        EXPECT_EQ(out.pixels, Expect(within, palette));

        gfx::Bitmap untouched(1, 1, 0xC0FFEE);
        EXPECT_FALSE(DecodeAs(Kind::Dib, Plain(bits, {{0, 0, missing}}, palette), &untouched));
        EXPECT_EQ(untouched.pixels, std::vector<uint32_t>{0xC0FFEE});
    }
}

TEST(DibDecode, NullInputsFail) {
    gfx::Bitmap out;
    EXPECT_FALSE(gfx::DecodeDib(nullptr, 100, &out));
    const Bytes good = Plain(8, {{0}}, {kRed});
    EXPECT_FALSE(gfx::DecodeDib(good.data(), good.size(), nullptr));
    EXPECT_FALSE(gfx::DecodeIcon(nullptr, 100, &out));
}

}  // namespace
