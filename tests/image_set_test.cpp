// The contract of the image set: every picture the game embeds, read back through its own
// resource table and decoder. The stored form is checked on the raw bytes as well, because
// a decoder that accepts more than Windows does would hide a wrongly stored picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/dib.h"
#include "platform/files.h"

namespace {

// Pixel values in the tests are 0x00RRGGBB, the form that Rgb() returns once it has dropped the
// top byte.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;
// These are the compression codes of BITMAPINFOHEADER: 0 is plain uncompressed rows, 2 is
// run-length encoding at four bits per pixel.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle4 = 2;

// The order of the two colours in a mask's table. None says that the picture has no mask, and the
// stored-form test then requires the _MASK resource to be absent.
enum class MaskTable { None, BlackFirst, WhiteFirst };

// One row of expectations per picture. The mask has no row of its own: its name is the picture's
// with _MASK added, and its size must equal the picture's.
struct Picture {
    const char* name;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;
    uint32_t compression;
    MaskTable mask;
    bool stippled;  // half transparency: isolated opaque mask pixels are meant
};

// These 18 rows, 16 of them with a mask, give the total of 34 that a later test has fixed as a
// number. A new row here means a new total there.
const Picture kPictures[] = {
    {"BACK", 960, 360, 8, kBiRgb, MaskTable::None, false},
    {"TITLE_BACK", 480, 360, 8, kBiRgb, MaskTable::None, false},
    {"TITLE", 293, 162, 4, kBiRle4, MaskTable::BlackFirst, false},
    {"PUSHANYKEY", 239, 39, 4, kBiRgb, MaskTable::BlackFirst, false},
    {"HISCORE", 104, 22, 4, kBiRle4, MaskTable::BlackFirst, false},
    {"NUMBER", 150, 21, 4, kBiRle4, MaskTable::BlackFirst, false},
    {"SCORE", 79, 19, 4, kBiRle4, MaskTable::BlackFirst, false},
    {"KIPPEL1", 100, 66, 8, kBiRgb, MaskTable::BlackFirst, false},
    {"KIPPEL2", 100, 66, 8, kBiRgb, MaskTable::BlackFirst, false},
    {"SYOGAI1", 100, 260, 4, kBiRgb, MaskTable::WhiteFirst, false},
    {"SYOGAI2", 100, 260, 4, kBiRgb, MaskTable::BlackFirst, false},
    {"LEVELUP", 150, 32, 1, kBiRgb, MaskTable::WhiteFirst, false},
    {"BLEND", 300, 300, 4, kBiRgb, MaskTable::BlackFirst, true},
    {"ITETE", 480, 360, 8, kBiRgb, MaskTable::BlackFirst, true},
    {"PAUSED", 190, 56, 4, kBiRgb, MaskTable::BlackFirst, false},
    {"GOON", 150, 24, 4, kBiRgb, MaskTable::BlackFirst, false},
    {"REPLAY", 72, 19, 4, kBiRle4, MaskTable::BlackFirst, false},  // the mark of a replay watched
    {"MENUFONT", 352, 288, 4, kBiRgb, MaskTable::BlackFirst, false},  // the menu's lettering, two styles
};

// Failures name the picture rather than dumping its table row.
void PrintTo(const Picture& p, std::ostream* os) { *os << p.name; }

// Assembles a little-endian value byte by byte, so the pointer needs no alignment. The cast comes
// before the shift because a byte of 128 or more shifted by 24 would not fit a signed int. Bytes
// 28 00 00 00 give 40.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// What the raw BITMAPINFOHEADER and colour table of a resource say.
struct RawDib {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    // Zero means a full table for the depth, which ReadRaw works out as two to the power of
    // bitsPerPixel.
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> table;  // 0x00RRGGBB
    // Stays zero when the resource is missing or shorter than a 40-byte header, so callers test
    // this before trusting the other fields.
    size_t size = 0;
};

// Reads the header fields straight from the resource and does not go through gfx::DecodeDib, so
// that the stored form is judged apart from what the decoder accepts.
RawDib ReadRaw(const char* name) {
    RawDib raw;
    const platform::Bytes bytes = platform::BitmapResource(name);
    if (bytes.data == nullptr || bytes.size < 40) return raw;
    const uint8_t* d = bytes.data;
    raw.size = bytes.size;
    raw.headerSize = U32(d);
    raw.width = static_cast<int32_t>(U32(d + 4));
    raw.height = static_cast<int32_t>(U32(d + 8));
    raw.planes = U16(d + 12);
    raw.bitsPerPixel = U16(d + 14);
    raw.compression = U32(d + 16);
    raw.imageSize = U32(d + 20);
    raw.coloursUsed = U32(d + 32);
    // With coloursUsed at zero, 4 bits per pixel gives 16 entries and 8 gives 256.
    const uint32_t entries = raw.coloursUsed != 0 ? raw.coloursUsed : 1u << raw.bitsPerPixel;
    // Entry i ends at byte 40 + 4 * (i + 1). Stopping there keeps the read inside the resource,
    // and a cut-off table comes out short, which the size check in the stored-form test then
    // reports.
    for (uint32_t i = 0; i < entries && 40 + 4 * (i + 1) <= bytes.size; ++i) {
        const uint8_t* q = d + 40 + 4 * i;
        // An entry is stored as blue, green, red and a spare byte, so 00 00 FF 00 becomes
        // 0xFF0000.
        raw.table.push_back(static_cast<uint32_t>(q[2]) << 16 | q[1] << 8 | q[0]);
    }
    return raw;
}

// Uses EXPECT because the fatal ASSERT macros need a function that returns void. After a failure
// the caller still gets a bitmap back and carries on with it.
gfx::Bitmap Load(const std::string& name) {
    gfx::Bitmap out;
    const platform::Bytes bytes = platform::BitmapResource(name.c_str());
    EXPECT_NE(bytes.data, nullptr) << name << " is not embedded";
    if (bytes.data != nullptr) {
        EXPECT_TRUE(gfx::DecodeDib(bytes.data, bytes.size, &out)) << name << " does not decode";
    }
    return out;
}

// Drops the top byte, which the icon test reads as alpha, so that colours compare equal to the
// constants above.
uint32_t Rgb(const gfx::Bitmap& b, int x, int y) { return b.at(x, y) & 0xFFFFFF; }
// White in a mask means the picture shows there; any other value counts as transparent.
bool Opaque(const gfx::Bitmap& mask, int x, int y) { return Rgb(mask, x, y) == kWhite; }

struct Box {
    // The starting values lose to the first pixel found. If none is found the box stays inside
    // out, with left far greater than right, and that is how the digit test recognises an empty
    // cell.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
};

// The smallest rectangle holding every opaque mask pixel in the given block.
Box OpaqueBox(const gfx::Bitmap& mask, int x0 = 0, int x1 = -1) {
    // A negative x1 stands for the last column. Both x0 and x1 are included, so passing 97, 97
    // examines a single column.
    if (x1 < 0) x1 = mask.width - 1;
    Box b;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!Opaque(mask, x, y)) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

// The columns come out in ascending order, so front() and back() are the row's leftmost and
// rightmost opaque pixels, and the result can be compared directly with Range().
std::vector<int> OpaqueColumns(const gfx::Bitmap& mask, int y) {
    std::vector<int> xs;
    for (int x = 0; x < mask.width; ++x) {
        if (Opaque(mask, x, y)) xs.push_back(x);
    }
    return xs;
}

// Both ends are included: Range(10, 13) is 10, 11, 12, 13.
std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

// The weights add up to 1000, so the result runs from 0 to 255 in whole numbers: white gives 255,
// pure red 76245 / 1000 = 76.
int Luma(uint32_t c) { return (299 * (c >> 16 & 255) + 587 * (c >> 8 & 255) + 114 * (c & 255)) / 1000; }

bool TouchesTransparency(const gfx::Bitmap& mask, int x, int y) {
    for (int d = 0; d < 4; ++d) {
        // The four values of d step right, left, down and up in turn. Diagonal neighbours do not
        // count.
        const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
        // Beyond the frame is not transparency, so an opaque pixel on the border is not an outline
        // pixel for that reason alone. This matters for lettering that fills its frame.
        if (nx < 0 || ny < 0 || nx >= mask.width || ny >= mask.height) continue;
        if (!Opaque(mask, nx, ny)) return true;
    }
    return false;
}

// Transparent pixels that the outside cannot reach through other transparent pixels.
int EnclosedHoles(const gfx::Bitmap& mask) {
    const int w = mask.width, h = mask.height;
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<std::pair<int, int>> todo;
    // A pixel is marked when it is queued, not when it is taken out, so it enters the list at most
    // once and the fill is bound to end. The range test must come first, since it guards the index
    // into seen.
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || seen[y * w + x] || Opaque(mask, x, y)) return;
        seen[y * w + x] = 1;
        todo.emplace_back(x, y);
    };
    // The fill starts from every transparent pixel on the border, since those are the ones open to
    // the outside.
    for (int x = 0; x < w; ++x) visit(x, 0), visit(x, h - 1);
    for (int y = 0; y < h; ++y) visit(0, y), visit(w - 1, y);
    while (!todo.empty()) {
        // The pair is copied out before it is removed, because visit() may grow the vector and
        // move its contents. Spreading in four directions means that a diagonal gap between two
        // opaque pixels does not let the outside in.
        const auto [x, y] = todo.back();
        todo.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    int holes = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) holes += !Opaque(mask, x, y) && !seen[y * w + x];
    }
    return holes;
}

// ---------------------------------------------------------------- stored form, every picture

class StoredForm : public ::testing::TestWithParam<Picture> {};

// Checks the raw header against the table row, then the decoded size, then the mask. The ASSERTs
// end the test at a missing resource, whose zeroed fields would otherwise produce a string of
// misleading failures.
TEST_P(StoredForm, HeaderDepthCompressionAndColourTableAsWindowsLoadsThem) {
    const Picture& p = GetParam();
    const RawDib raw = ReadRaw(p.name);
    ASSERT_NE(raw.size, 0u) << p.name << " is not embedded";
    EXPECT_EQ(raw.headerSize, 40u);
    EXPECT_EQ(raw.width, p.width);
    EXPECT_EQ(raw.height, p.height) << "stored bottom row first, so the height is positive";
    EXPECT_EQ(raw.planes, 1);
    EXPECT_EQ(raw.bitsPerPixel, p.bitsPerPixel);
    EXPECT_EQ(raw.compression, p.compression);
    EXPECT_EQ(raw.table.size(), 1u << p.bitsPerPixel) << "a full colour table";
    // Run-length data has no size that follows from width and height, so the header must state it.
    // With 16 table entries it is the resource size less 40 + 64 = 104 bytes.
    if (p.compression == kBiRle4) {
        EXPECT_EQ(raw.imageSize, raw.size - 40 - 4 * raw.table.size()) << "the run data's size";
    }
    const gfx::Bitmap image = Load(p.name);
    EXPECT_EQ(image.width, p.width);
    EXPECT_EQ(image.height, p.height);
    if (p.bitsPerPixel == 8) {
        // 8 bits so that the big pictures shade smoothly; a handful of colours would mean
        // the quantiser threw the drawing away.
        const std::set<uint32_t> colours(image.pixels.begin(), image.pixels.end());
        EXPECT_GE(colours.size(), 64u);
    }

    // A picture drawn as a whole rectangle must not carry a mask, so here the lookup has to fail.
    if (p.mask == MaskTable::None) {
        EXPECT_EQ(platform::BitmapResource((std::string(p.name) + "_MASK").c_str()).data, nullptr);
        return;
    }
    const std::string maskName = std::string(p.name) + "_MASK";
    const RawDib m = ReadRaw(maskName.c_str());
    ASSERT_NE(m.size, 0u) << maskName << " is not embedded";
    EXPECT_EQ(m.width, p.width);
    EXPECT_EQ(m.height, p.height);
    EXPECT_EQ(m.bitsPerPixel, 1);
    EXPECT_EQ(m.compression, kBiRgb);
    // The order decides which bit value means opaque: with white first a 0 bit is opaque, with
    // black first a 1 bit is. Comparing whole vectors also fixes the table at exactly two entries.
    const std::vector<uint32_t> order = p.mask == MaskTable::WhiteFirst
                                            ? std::vector<uint32_t>{kWhite, kBlack}
                                            : std::vector<uint32_t>{kBlack, kWhite};
    EXPECT_EQ(m.table, order) << maskName << " colour table order";
}

// The mask rule: masks only black and white, the image white wherever the mask is black,
// and hard edges (no lone opaque pixel) except where half transparency is stippled.
TEST_P(StoredForm, MaskRuleHoldsPixelForPixel) {
    const Picture& p = GetParam();
    if (p.mask == MaskTable::None) return;  // copied opaque, whole rectangle
    const gfx::Bitmap image = Load(p.name);
    const gfx::Bitmap mask = Load(std::string(p.name) + "_MASK");
    // The loop below reads the image at the mask's coordinates, so a difference in size has to
    // stop the test here.
    ASSERT_EQ(mask.width, image.width);
    ASSERT_EQ(mask.height, image.height);
    // Faults are counted and checked once after the loop, which gives one message per rule and not
    // one per pixel.
    int notWhiteUnderBlack = 0, greys = 0, lone = 0, opaque = 0;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            const uint32_t m = Rgb(mask, x, y);
            greys += m != kWhite && m != kBlack;
            if (m == kBlack) {
                notWhiteUnderBlack += Rgb(image, x, y) != kWhite;
                // Black pixels end here. A grey one goes on and is counted among the opaque
                // pixels, besides being counted in greys.
                continue;
            }
            ++opaque;
            bool neighbour = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // All eight surrounding pixels count, diagonals included, so a one-pixel
                    // slanting stroke is not taken for stray pixels. Positions outside the frame
                    // are skipped.
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < mask.width && ny < mask.height)
                        neighbour = neighbour || Opaque(mask, nx, ny);
                }
            }
            lone += !neighbour;
        }
    }
    EXPECT_EQ(greys, 0) << p.name << "_MASK holds colours other than black and white";
    EXPECT_EQ(notWhiteUnderBlack, 0) << p.name << " would tint the scene behind it";
    EXPECT_GT(opaque, 0);
    if (!p.stippled) {
        EXPECT_EQ(lone, 0) << p.name << "_MASK has stray pixels";
    }
}

// Runs both StoredForm tests once for each row of kPictures.
INSTANTIATE_TEST_SUITE_P(EveryPicture, StoredForm, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) {
                             // The picture's name becomes part of the test's name, so it must be
                             // unique and made of letters, digits and underscores, as googletest
                             // requires.
                             return std::string(info.param.name);
                         });

// Looks up the names in kPictures together with their masks: 18 pictures and 16 masks make 34.
TEST(ImageSet, ExactlyThirtyFourBitmapsAreNamed) {
    int found = 0;
    for (const Picture& p : kPictures) {
        found += platform::BitmapResource(p.name).data != nullptr;
        if (p.mask != MaskTable::None)
            found += platform::BitmapResource((std::string(p.name) + "_MASK").c_str()).data != nullptr;
    }
    EXPECT_EQ(found, 34);
}

// ---------------------------------------------------------------- geometry the game relies on

TEST(ImageSet, BlendIsAPureRedCheckerboardWithItsTopLeftOpaque) {
    const gfx::Bitmap image = Load("BLEND");
    const gfx::Bitmap mask = Load("BLEND_MASK");
    int wrong = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            // An even sum of coordinates is opaque: (0, 0) and (1, 1) are on, (1, 0) is off.
            const bool on = (x + y) % 2 == 0;
            wrong += Opaque(mask, x, y) != on || Rgb(image, x, y) != (on ? kRed : kWhite);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ImageSet, LevelUpIsRedLetteringWithinItsRows) {
    EXPECT_EQ(ReadRaw("LEVELUP").table.size(), 2u);
    std::vector<uint32_t> table = ReadRaw("LEVELUP").table;
    // Either order of the two entries will do, so they are sorted first; red, 0xFF0000, comes
    // before white, 0xFFFFFF.
    std::sort(table.begin(), table.end());
    EXPECT_EQ(table, (std::vector<uint32_t>{kRed, kWhite})) << "red and white, so that it draws red";
    const gfx::Bitmap image = Load("LEVELUP");
    const gfx::Bitmap mask = Load("LEVELUP_MASK");
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 150; ++x) wrong += Rgb(image, x, y) != (Opaque(mask, x, y) ? kRed : kWhite);
    }
    EXPECT_EQ(wrong, 0);
    const Box b = OpaqueBox(mask);
    EXPECT_GE(b.left, 6);
    EXPECT_LE(b.right, 142);
    EXPECT_GE(b.top, 6);
    EXPECT_LE(b.bottom, 25) << "the banner's lowest rows fall below the window";
    // The bounds above allow a difference of at most 142 - 6 = 136, so the words must take up most
    // of that room.
    EXPECT_GE(b.right - b.left, 120) << "the words span the banner";
}

TEST(ImageSet, TopTreeIsTheBottomTreeTurnedByAHalfTurn) {
    const gfx::Bitmap a = Load("SYOGAI1"), am = Load("SYOGAI1_MASK");
    const gfx::Bitmap b = Load("SYOGAI2"), bm = Load("SYOGAI2_MASK");
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int wrong = 0;
    for (int y = 0; y < 260; ++y) {
        for (int x = 0; x < 100; ++x) {
            // A half turn reverses both axes: (0, 0) is matched with (99, 259). Picture and mask
            // have to turn together.
            wrong += Rgb(a, x, y) != Rgb(b, 99 - x, 259 - y) || Rgb(am, x, y) != Rgb(bm, 99 - x, 259 - y);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ImageSet, BottomTreeHasItsTrunkCrownAndTipWhereTheHitBoxExpects) {
    const gfx::Bitmap image = Load("SYOGAI1");
    const gfx::Bitmap mask = Load("SYOGAI1_MASK");
    for (int y = 222; y <= 259; ++y) {
        // The trunk is seven columns wide in rows 222 to 224 and six below. The whole row is
        // compared, so an opaque pixel anywhere else in it fails too.
        EXPECT_EQ(OpaqueColumns(mask, y), y <= 224 ? Range(49, 55) : Range(50, 55)) << "trunk row " << y;
        for (int x : OpaqueColumns(mask, y)) {
            const uint32_t c = Rgb(image, x, y);
            EXPECT_GT(c >> 16 & 255, c >> 8 & 255) << "brown bark at " << x << "," << y;
        }
    }
    EXPECT_EQ(OpaqueColumns(mask, 0), Range(10, 13)) << "the crown's tip";
    int widestRow = 0, widest = 0, green = 0, leaves = 0;
    for (int y = 0; y <= 221; ++y) {
        const std::vector<int> xs = OpaqueColumns(mask, y);
        // Must be fatal, because front() and back() below may not be called on an empty vector.
        ASSERT_FALSE(xs.empty()) << "the crown has a gap at row " << y;
        // Width is measured from the first to the last opaque column, gaps between leaves
        // included. The strict comparison keeps the topmost of several equally wide rows.
        if (xs.back() - xs.front() + 1 > widest) {
            widest = xs.back() - xs.front() + 1;
            widestRow = y;
        }
        for (int x : xs) {
            const uint32_t c = Rgb(image, x, y);
            ++leaves;
            // A pixel counts as green when its green channel is strictly above both red and blue.
            green += (c >> 8 & 255) > (c >> 16 & 255) && (c >> 8 & 255) > (c & 255);
        }
    }
    EXPECT_EQ(EnclosedHoles(mask), 0) << "see-through holes inside the tree";
    EXPECT_GE(widestRow, 120);
    EXPECT_LE(widestRow, 140);
    EXPECT_GE(widest, 86);
    EXPECT_LE(widest, 94);
    // Whole-number form of more than 80 percent: of 1000 leaf pixels at least 801 must be green.
    EXPECT_GT(green * 10, leaves * 8) << "the crown is mostly green leaves";
    // Row 221 is the last row of the crown. It has to reach over columns 49 to 55, the full width
    // of the trunk's first row, or the two would not join cleanly.
    const std::vector<int> base = OpaqueColumns(mask, 221);
    EXPECT_LE(base.front(), 49);
    EXPECT_GE(base.back(), 55) << "the crown sits on the trunk";
}

TEST(ImageSet, HeroFramesShareLegsAndSpanTheirRows) {
    const gfx::Bitmap k1 = Load("KIPPEL1"), m1 = Load("KIPPEL1_MASK");
    const gfx::Bitmap k2 = Load("KIPPEL2"), m2 = Load("KIPPEL2_MASK");
    const Box b1 = OpaqueBox(m1), b2 = OpaqueBox(m2);
    // Both frames share the same left and right limits, while the top and bottom differ with the
    // wings.
    EXPECT_EQ(b1.left, 21);
    EXPECT_EQ(b1.right, 97);
    EXPECT_EQ(b2.left, 21);
    EXPECT_EQ(b2.right, 97);
    EXPECT_EQ(b1.top, 3) << "wings raised";
    EXPECT_EQ(b1.bottom, 62);
    EXPECT_EQ(b2.top, 15) << "wings lowered";
    EXPECT_EQ(b2.bottom, 60);
    int differ = 0;
    for (int y = 42; y <= 57; ++y) {
        // Compares picture and mask over the block of columns 21 to 47, rows 42 to 57.
        for (int x = 21; x <= 47; ++x) differ += Rgb(k1, x, y) != Rgb(k2, x, y) || Rgb(m1, x, y) != Rgb(m2, x, y);
    }
    EXPECT_EQ(differ, 0) << "the legs are the same in both frames";
    // The forward hand reaches column 97 within rows 44-53, and the hit box covers her body.
    for (const gfx::Bitmap* m : {&m1, &m2}) {
        // A box for column 97 alone. These two bounds would also hold for an empty column; the
        // checks above that right is 97 establish that it has an opaque pixel.
        const Box hand = OpaqueBox(*m, 97, 97);
        EXPECT_GE(hand.top, 44);
        EXPECT_LE(hand.bottom, 53);
        int inBox = 0;
        for (int y = 30; y < 50; ++y) {
            for (int x = 40; x < 80; ++x) inBox += Opaque(*m, x, y);
        }
        // The box of 40 by 20 has 800 pixels, so at least 401 of them must be opaque.
        EXPECT_GT(inBox, 40 * 20 / 2) << "the hit box lies mostly on the figure";
    }
    EXPECT_NE(k1.pixels, k2.pixels) << "two different frames";
}

TEST(ImageSet, EveryDigitStaysInsideItsCell) {
    const gfx::Bitmap image = Load("NUMBER");
    const gfx::Bitmap mask = Load("NUMBER_MASK");
    std::set<std::vector<uint32_t>> glyphs;
    for (int d = 0; d < 10; ++d) {
        // Cells are 15 columns wide, so digit 3 occupies columns 45 to 59.
        const Box cell = OpaqueBox(mask, 15 * d, 15 * d + 14);
        EXPECT_GE(cell.right, cell.left) << "digit " << d << " is empty";
        std::vector<uint32_t> glyph;
        for (int y = 0; y < 21; ++y) {
            for (int x = 15 * d; x < 15 * d + 15; ++x) glyph.push_back(Rgb(image, x, y));
        }
        // Equal cells merge in the set, so a digit that appears twice leaves fewer than ten
        // entries.
        glyphs.insert(glyph);
        // The last cell has no neighbour: column 150 would lie outside the mask.
        if (d == 9) break;
        // No stroke runs across the edge into the next cell.
        for (int y = 0; y < 21; ++y) {
            // Either cell may use its edge column, but not both in the same row. For digit 2 these
            // are columns 44 and 45.
            EXPECT_FALSE(Opaque(mask, 15 * d + 14, y) && Opaque(mask, 15 * d + 15, y))
                << "digits " << d << " and " << d + 1 << " touch at row " << y;
        }
    }
    EXPECT_EQ(glyphs.size(), 10u) << "ten different digits";
}

// Lettering: each word with the edge colour and tones the title and game screens expect.
struct Lettering {
    const char* name;
    Box within;               // the opaque area must lie inside
    uint32_t edgeColour;      // the colour of every opaque pixel next to transparency
    int edgeTolerance;        // how far from it, per channel
    size_t maxColours;        // in the opaque area
};

TEST(ImageSet, LetteringKeepsItsFrameOutlineAndTones) {
    // The tolerance applies to each channel by itself. For 0xFFE81A with 40, red must be at least
    // 215, green at least 192 and blue at most 66. TITLE allows no deviation, and its limit of 3
    // together with the minimum of 3 below means exactly three colours.
    const Lettering cases[] = {
        {"TITLE", {0, 0, 292, 161}, kWhite, 0, 3},            // white border, orange, pale orange
        {"PUSHANYKEY", {2, 2, 236, 36}, 0x8C1208, 60, 16},     // dark red outline
        {"HISCORE", {0, 0, 103, 21}, 0xFFE81A, 40, 16},        // yellow outline, fills the frame
        {"SCORE", {0, 0, 78, 18}, 0xFFE81A, 40, 16},
        {"NUMBER", {0, 0, 149, 20}, 0xFFE81A, 40, 16},
    };
    for (const Lettering& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::Bitmap image = Load(c.name);
        const gfx::Bitmap mask = Load(std::string(c.name) + "_MASK");
        const Box b = OpaqueBox(mask);
        EXPECT_GE(b.left, c.within.left);
        EXPECT_GE(b.top, c.within.top);
        EXPECT_LE(b.right, c.within.right);
        EXPECT_LE(b.bottom, c.within.bottom);
        std::set<uint32_t> colours;
        int offEdge = 0;
        for (int y = 0; y < mask.height; ++y) {
            for (int x = 0; x < mask.width; ++x) {
                if (!Opaque(mask, x, y)) continue;
                const uint32_t px = Rgb(image, x, y);
                // Colours are gathered from the whole opaque area, before the next line leaves out
                // everything but the outline.
                colours.insert(px);
                if (!TouchesTransparency(mask, x, y)) continue;
                for (int shift : {16, 8, 0}) {
                    // Both channels are made signed before the subtraction, since an unsigned
                    // difference below zero would wrap to a huge value.
                    if (std::abs(static_cast<int>(px >> shift & 255) - static_cast<int>(c.edgeColour >> shift & 255)) >
                        c.edgeTolerance) {
                        ++offEdge;
                        // One channel out of range is enough; leaving the loop here counts the
                        // pixel once.
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(offEdge, 0) << "the outline is broken";
        EXPECT_LE(colours.size(), c.maxColours);
        EXPECT_GE(colours.size(), 3u) << "a face, a tone and an outline";
    }
    // The labels fill their frames.
    for (const char* name : {"HISCORE_MASK", "SCORE_MASK"}) {
        const gfx::Bitmap m = Load(name);
        const Box b = OpaqueBox(m);
        EXPECT_LE(b.left, 1) << name;
        EXPECT_LE(b.top, 1) << name;
        // One pixel of slack is allowed on each side: HISCORE_MASK is 104 wide, so its right edge
        // must be at column 102 or 103.
        EXPECT_GE(b.right, m.width - 2) << name;
        EXPECT_GE(b.bottom, m.height - 2) << name;
    }
}

TEST(ImageSet, BackgroundRunsOnFromItsLastColumnIntoItsFirst) {
    const gfx::Bitmap back = Load("BACK");
    // The difference between two columns: the three channel differences of each row added up, then
    // averaged over the rows. It runs from 0 for equal columns to 765 for black against white.
    auto columnStep = [&](int a, int b) {
        long sum = 0;
        for (int y = 0; y < back.height; ++y) {
            const uint32_t p = Rgb(back, a, y), q = Rgb(back, b, y);
            for (int shift : {16, 8, 0})
                sum += std::abs(static_cast<int>(p >> shift & 255) - static_cast<int>(q >> shift & 255));
        }
        return static_cast<double>(sum) / back.height;
    };
    double largest = 0;
    for (int x = 0; x + 1 < back.width; ++x) largest = std::max(largest, columnStep(x, x + 1));
    // The step from column 959 back to column 0 may be no larger than the largest step between
    // neighbouring columns inside the picture. The fixed limit that follows, about 2 per channel,
    // still holds if the picture has a hard edge of its own.
    EXPECT_LE(columnStep(959, 0), largest) << "a seam where the two copies meet";
    EXPECT_LE(columnStep(959, 0), 6.0);
    int notGreen = 0;
    long lumaJoin = 0, lumaAll = 0;
    for (int y = 0; y < back.height; ++y) {
        for (int x = 0; x < back.width; ++x) {
            const uint32_t c = Rgb(back, x, y);
            // Green may equal red but must exceed blue, so yellowish greens pass and greys do not.
            notGreen += !((c >> 8 & 255) >= (c >> 16 & 255) && (c >> 8 & 255) > (c & 255));
            lumaAll += Luma(c);
            // Twenty columns on each side of the join, 0 to 19 and 940 to 959, which is where the
            // 40 in the average below comes from.
            if (x < 20 || x >= 940) lumaJoin += Luma(c);
        }
    }
    EXPECT_EQ(notGreen, 0) << "a field of greens";
    EXPECT_GT(lumaJoin / (40 * back.height), lumaAll / (960 * back.height)) << "a pale band across the join";
}

TEST(ImageSet, OuchPictureFillsItsAreaWithStippledWings) {
    const gfx::Bitmap mask = Load("ITETE_MASK");
    const Box b = OpaqueBox(mask);
    EXPECT_EQ(b.left, 67);
    EXPECT_EQ(b.right, 398);
    EXPECT_EQ(b.top, 19);
    EXPECT_EQ(b.bottom, 359) << "runs off the bottom edge";
    // Stipple: opaque pixels whose four neighbours are all transparent, on both sides.
    int left = 0, right = 0;
    // Rows and columns start at 1 and stop short of the last, so that all four neighbours exist.
    for (int y = 1; y < 359; ++y) {
        for (int x = 1; x < 479; ++x) {
            // In a checkerboard the opaque pixels meet at their corners alone, so each one passes
            // this test, while a pixel within a solid area does not. Column 232, used below to
            // part the sides, is about the middle of the span from 67 to 398.
            if (!Opaque(mask, x, y) || Opaque(mask, x - 1, y) || Opaque(mask, x + 1, y) ||
                Opaque(mask, x, y - 1) || Opaque(mask, x, y + 1))
                continue;
            EXPECT_GT(y, 150) << "stipple only in the wings, low at the sides";
            (x < 232 ? left : right) += 1;
        }
    }
    EXPECT_GT(left, 1000);
    EXPECT_GT(right, 1000);
}

TEST(ImageSet, TitlePictureLeavesTheHighScoreLineReadable) {
    const gfx::Bitmap back = Load("TITLE_BACK");
    long luma = 0;
    int n = 0;
    for (int y = 335; y <= 356; ++y) {
        // Averages rows 335 to 356 over columns 5 to 269, which is 22 * 265 = 5830 pixels.
        for (int x = 5; x < 270; ++x, ++n) luma += Luma(Rgb(back, x, y));
    }
    EXPECT_LT(luma / n, 150) << "the yellow-edged label needs a darker ground";
}

TEST(ImageSet, IconIsOneEightBitImageWithTransparentCorners) {
    const platform::Bytes ico = platform::IconResource(103);
    ASSERT_NE(ico.data, nullptr);
    // An icon file opens with a 6-byte directory and one 16-byte entry per image, 22 bytes here,
    // and a 40-byte bitmap header must fit after that. The fixed reads from the entry depend on
    // this check.
    ASSERT_GE(ico.size, 22u + 40u);
    EXPECT_EQ(U16(ico.data + 4), 1) << "one image";
    const uint8_t* entry = ico.data + 6;
    EXPECT_EQ(entry[0], 32);
    EXPECT_EQ(entry[1], 32);
    // The last field of the entry is the image's offset, counted from the start of the icon data.
    const uint8_t* dib = ico.data + U32(entry + 12);
    EXPECT_EQ(U32(dib + 4), 32u);
    // An icon's header states twice the height of the picture, because the rows of the AND mask
    // follow the colour rows: 2 * 32 = 64.
    EXPECT_EQ(U32(dib + 8), 64u) << "colour rows and mask rows";
    EXPECT_EQ(U16(dib + 14), 8);
    EXPECT_EQ(U32(dib + 16), kBiRgb);
    EXPECT_TRUE(U32(dib + 32) == 0 || U32(dib + 32) == 256) << "256 colours";
    // The table has 256 entries of 4 bytes, and a mask row of 32 one-bit pixels takes 4 bytes: 40
    // + 1024 + 1024 + 128 = 2216.
    EXPECT_EQ(U32(entry + 8), 40u + 1024u + 32u * 32u + 4u * 32u) << "image, table and AND mask";
    gfx::Bitmap icon;
    ASSERT_TRUE(gfx::DecodeIcon(ico.data, ico.size, &icon));
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    // The decoded icon holds its alpha in the top byte: the corners must be fully transparent and
    // the pixel at the centre fully opaque.
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(icon.at(x, y) >> 24, 0u);
    EXPECT_EQ(icon.at(16, 16) >> 24, 0xFFu);
}

}  // namespace
