#include "gfx/dib.h"

#include <algorithm>
#include <utility>
#include <vector>

// Every picture of the game comes through here, so nothing is trusted: each size, offset,
// run, delta and colour index is checked against the bytes actually present.
namespace gfx {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kIconDirSize = 6;
constexpr size_t kIconEntrySize = 16;
// Far above any picture of the game; refuses sizes that would only exhaust memory.
constexpr int64_t kMaxPixels = int64_t{16} * 1024 * 1024;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// True when the bytes [offset, offset + length) lie within a buffer of `size` bytes.
bool Within(size_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

struct DibHeader {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t rows = 0;  // always positive
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    uint64_t tableEnd = 0;          // where packed pixel data starts
};

// Reads the info header and the colour table. An icon image stores twice its height
// (colour rows, then mask rows).
bool ReadHeader(const uint8_t* data, size_t size, bool iconImage, DibHeader* h) {
    if (!Within(size, 0, 4)) return false;
    h->headerSize = U32(data);
    if (h->headerSize != kInfoHeaderSize && h->headerSize != kV4HeaderSize &&
        h->headerSize != kV5HeaderSize)
        return false;
    if (!Within(size, 0, h->headerSize)) return false;

    const auto width = static_cast<int32_t>(U32(data + 4));
    int64_t height = static_cast<int32_t>(U32(data + 8));
    const uint16_t planes = U16(data + 12);
    h->bitCount = U16(data + 14);
    h->compression = U32(data + 16);
    const uint32_t coloursUsed = U32(data + 32);

    if (planes != 1 || width <= 0 || height == 0) return false;
    h->topDown = height < 0;
    if (h->topDown) height = -height;
    if (iconImage) {
        if (h->topDown || height % 2 != 0) return false;
        height /= 2;
    }
    if (height > kMaxPixels || int64_t{width} * height > kMaxPixels) return false;
    h->width = width;
    h->rows = static_cast<int32_t>(height);

    switch (h->bitCount) {
        case 1: case 4: case 8: case 24: case 32: break;
        default: return false;
    }
    if (h->compression == kBiRle4) {
        if (h->bitCount != 4 || h->topDown) return false;
    } else if (h->compression == kBiRle8) {
        if (h->bitCount != 8 || h->topDown) return false;
    } else if (h->compression != kBiRgb) {
        return false;
    }

    // Up to 8 bits the pixels are indices into the table; above it the table is optional
    // and unused.
    uint64_t entries = coloursUsed;
    if (h->bitCount <= 8) {
        const uint32_t full = 1u << h->bitCount;
        if (entries == 0) entries = full;
        if (entries > full) return false;
    }
    if (!Within(size, h->headerSize, entries * 4)) return false;
    h->tableEnd = h->headerSize + entries * 4;
    if (h->bitCount <= 8) {
        h->palette.resize(entries);
        const uint8_t* quad = data + h->headerSize;
        for (auto& colour : h->palette) {
            colour = static_cast<uint32_t>(quad[2]) << 16 | static_cast<uint32_t>(quad[1]) << 8 | quad[0];
            quad += 4;
        }
    }
    return true;
}

int64_t Stride(int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// Whether `available` bytes of pixel data can hold the picture the header describes, asked
// before the picture is allocated so that a small file never claims a big one: every row for
// BI_RGB; for RLE, no more pixels than 255 for every two bytes, the most an encoded run gives.
bool PixelDataFits(const DibHeader& h, uint64_t available) {
    if (h.compression == kBiRgb) return static_cast<uint64_t>(Stride(h.width, h.bitCount)) * h.rows <= available;
    return static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.rows) <= available / 2 * 255;
}

// Turns one row of `width` palette indices, packed Bits to a byte from its high bits down,
// into colours. Checked compares every index with the table's size and fails on one past
// it; unchecked is only for a full table (1 << Bits entries), which no index can miss.
template <int Bits, bool Checked>
bool DecodeIndexedRow(const uint8_t* src, int32_t width, const uint32_t* palette, size_t entries,
                      uint32_t* dst) {
    constexpr int kPerByte = 8 / Bits;
    constexpr uint32_t kMask = (1u << Bits) - 1;
    for (int32_t x = 0; x < width; x += kPerByte) {
        const uint32_t byte = src[x / kPerByte];
        const int32_t n = width - x < kPerByte ? width - x : kPerByte;
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t index = (byte >> (8 - Bits * (i + 1))) & kMask;
            if (Checked && index >= entries) return false;
            dst[x + i] = palette[index];
        }
    }
    return true;
}

// The unchecked loop for a full table, the checked one for a shorter table.
template <int Bits>
bool DecodeIndexedRow(const uint8_t* src, int32_t width, const std::vector<uint32_t>& palette, uint32_t* dst) {
    if (palette.size() >= (size_t{1} << Bits))
        return DecodeIndexedRow<Bits, false>(src, width, palette.data(), palette.size(), dst);
    return DecodeIndexedRow<Bits, true>(src, width, palette.data(), palette.size(), dst);
}

// Uncompressed rows. With keepAlpha a 32-bit pixel keeps its fourth byte as alpha.
bool DecodeRgb(const uint8_t* data, size_t size, uint64_t offset, const DibHeader& h, bool keepAlpha,
               Bitmap* out) {
    const int64_t stride = Stride(h.width, h.bitCount);
    if (!Within(size, offset, static_cast<uint64_t>(stride) * h.rows)) return false;

    for (int32_t r = 0; r < h.rows; ++r) {
        const uint8_t* src = data + offset + static_cast<uint64_t>(r) * stride;
        const int32_t y = h.topDown ? r : h.rows - 1 - r;
        uint32_t* dst = out->Data() + static_cast<size_t>(y) * h.width;
        bool ok = true;
        switch (h.bitCount) {
            case 1: ok = DecodeIndexedRow<1>(src, h.width, h.palette, dst); break;
            case 4: ok = DecodeIndexedRow<4>(src, h.width, h.palette, dst); break;
            case 8: ok = DecodeIndexedRow<8>(src, h.width, h.palette, dst); break;
            case 24:
                for (int32_t x = 0; x < h.width; ++x) {
                    const uint8_t* p = src + 3 * x;
                    dst[x] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
                }
                break;
            default:
                for (int32_t x = 0; x < h.width; ++x) {
                    const uint8_t* p = src + 4 * x;
                    dst[x] = static_cast<uint32_t>(keepAlpha ? p[3] : 0) << 24 |
                             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
                }
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// BI_RLE4 and BI_RLE8: bottom-up, pixels the stream skips keep colour 0 of the table.
// Runs and deltas that leave the picture fail instead of wrapping.
bool DecodeRle(const uint8_t* data, size_t size, uint64_t offset, const DibHeader& h, Bitmap* out) {
    const bool four = h.compression == kBiRle4;
    const uint32_t* palette = h.palette.data();
    const size_t entries = h.palette.size();
    std::fill(out->Data(), out->Data() + out->Size(), palette[0]);

    const int64_t width = h.width;
    const int64_t rows = h.rows;
    uint64_t p = offset;
    int64_t x = 0;
    int64_t y = 0;  // counted from the bottom row
    auto rowAt = [&](int64_t fromBottom) {
        return out->Data() + static_cast<size_t>(rows - 1 - fromBottom) * h.width;
    };

    for (;;) {
        if (!Within(size, p, 2)) return false;  // the stream must end with end-of-bitmap
        const uint8_t count = data[p];
        const uint8_t value = data[p + 1];
        p += 2;
        if (count > 0) {
            // Encoded run: one index repeated, or two nibbles alternating.
            if (y >= rows || x + count > width) return false;
            const uint32_t first = four ? value >> 4 : value;
            const uint32_t second = four ? value & 0xFu : value;
            if (first >= entries || (count > 1 && second >= entries)) return false;
            uint32_t* row = rowAt(y) + x;
            for (int k = 0; k < count; ++k) row[k] = palette[(k & 1) != 0 ? second : first];
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            if (++y > rows) return false;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // delta: move right and up
            if (!Within(size, p, 2)) return false;
            x += data[p];
            y += data[p + 1];
            p += 2;
            if (x > width || y > rows) return false;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            const uint64_t bytes = four ? (value + 1u) / 2 : value;
            const uint64_t padded = (bytes + 1) & ~uint64_t{1};
            if (!Within(size, p, padded)) return false;
            if (y >= rows || x + value > width) return false;
            uint32_t* row = rowAt(y) + x;
            const uint8_t* src = data + p;
            for (int k = 0; k < value; ++k) {
                const uint32_t index = four ? (src[k >> 1] >> ((k & 1) != 0 ? 0 : 4)) & 0xFu : src[k];
                if (index >= entries) return false;
                row[k] = palette[index];
            }
            x += value;
            p += padded;
        }
    }
}

// pixelOffset < 0: the pixels follow the colour table (a packed DIB, as resources hold it).
// into: straight into *out, which has the picture's size; else into a picture of its own,
// moved to *out once whole.
bool Decode(const uint8_t* data, size_t size, int64_t pixelOffset, bool into, Bitmap* out) {
    if (data == nullptr || out == nullptr) return false;
    DibHeader h;
    if (!ReadHeader(data, size, false, &h)) return false;
    uint64_t offset = h.tableEnd;
    if (pixelOffset >= 0) {
        if (static_cast<uint64_t>(pixelOffset) < h.tableEnd) return false;
        offset = static_cast<uint64_t>(pixelOffset);
    }
    if (offset > size || !PixelDataFits(h, size - offset)) return false;

    if (into) {
        if (out->width != h.width || out->height != h.rows || out->Size() != static_cast<size_t>(h.width) * h.rows) {
            return false;
        }
        return h.compression == kBiRgb ? DecodeRgb(data, size, offset, h, false, out) : DecodeRle(data, size, offset, h, out);
    }
    Bitmap picture(h.width, h.rows);
    const bool ok = h.compression == kBiRgb ? DecodeRgb(data, size, offset, h, false, &picture)
                                            : DecodeRle(data, size, offset, h, &picture);
    if (!ok) return false;
    *out = std::move(picture);
    return true;
}

}  // namespace

bool DecodeDib(const uint8_t* data, size_t size, Bitmap* out) { return Decode(data, size, -1, false, out); }

bool DecodeDibInto(const uint8_t* data, size_t size, Bitmap* target) { return Decode(data, size, -1, true, target); }

bool DecodeBmpFile(const uint8_t* data, size_t size, Bitmap* out) {
    if (data == nullptr || !Within(size, 0, kFileHeaderSize)) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t pixelsAt = U32(data + 10);
    if (pixelsAt < kFileHeaderSize) return false;
    return Decode(data + kFileHeaderSize, size - kFileHeaderSize, int64_t{pixelsAt} - int64_t{kFileHeaderSize},
                  false, out);
}

bool DecodeIcon(const uint8_t* data, size_t size, Bitmap* out) {
    if (data == nullptr || out == nullptr || !Within(size, 0, kIconDirSize + kIconEntrySize)) return false;
    if (U16(data) != 0 || U16(data + 2) != 1 || U16(data + 4) < 1) return false;
    const uint8_t* entry = data + kIconDirSize;
    const uint32_t imageSize = U32(entry + 8);
    const uint32_t imageAt = U32(entry + 12);
    if (!Within(size, imageAt, imageSize)) return false;
    const uint8_t* image = data + imageAt;

    DibHeader h;
    if (!ReadHeader(image, imageSize, true, &h) || h.compression != kBiRgb) return false;
    // The AND mask follows the colour rows: 1 bit per pixel, rows padded to 32 bits, bottom-up.
    const uint64_t maskAt = h.tableEnd + static_cast<uint64_t>(Stride(h.width, h.bitCount)) * h.rows;
    const int64_t maskStride = Stride(h.width, 1);
    if (!Within(imageSize, maskAt, static_cast<uint64_t>(maskStride) * h.rows)) return false;

    Bitmap picture(h.width, h.rows);
    if (!DecodeRgb(image, imageSize, h.tableEnd, h, true, &picture)) return false;

    // A 32-bit image with any alpha carries its own; otherwise every shown pixel is opaque.
    bool ownAlpha = false;
    if (h.bitCount == 32) {
        for (uint32_t pixel : picture.pixels) ownAlpha = ownAlpha || (pixel >> 24) != 0;
    }
    for (int32_t r = 0; r < h.rows; ++r) {
        const uint8_t* bits = image + maskAt + static_cast<uint64_t>(r) * maskStride;
        uint32_t* row = picture.pixels.data() + static_cast<size_t>(h.rows - 1 - r) * h.width;
        for (int32_t x = 0; x < h.width; ++x) {
            const bool hidden = ((bits[x >> 3] >> (7 - (x & 7))) & 1u) != 0;
            const uint32_t alpha = hidden ? 0 : ownAlpha ? row[x] & 0xFF000000u : 0xFF000000u;
            row[x] = (row[x] & 0x00FFFFFFu) | alpha;
        }
    }
    *out = std::move(picture);
    return true;
}

}  // namespace gfx
