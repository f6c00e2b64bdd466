#include "gfx/dib.h"

#include <cstring>
#include <vector>

namespace gfx {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr int64_t kMaxPixels = 16 * 1024 * 1024;  // far above any picture of the game

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

struct Header {
    int32_t width = 0;
    int32_t height = 0;  // rows, always positive here
    bool topDown = false;
    int bitsPerPixel = 0;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;
    size_t pixelOffset = 0;  // from the start of the header
};

// Reads the info header and the colour table; checks every size against the buffer.
bool ReadHeader(const uint8_t* data, size_t size, bool heightIsDoubled, Header* h) {
    if (size < 40) return false;
    const uint32_t headerSize = U32(data);
    if (headerSize < 40 || headerSize > size) return false;
    h->width = S32(data + 4);
    int32_t height = S32(data + 8);
    if (U16(data + 12) != 1) return false;  // planes
    h->bitsPerPixel = U16(data + 14);
    h->compression = U32(data + 16);
    const uint32_t colorsUsed = U32(data + 32);

    if (h->width <= 0 || height == 0 || height == INT32_MIN) return false;
    h->topDown = height < 0;
    if (h->topDown) height = -height;
    if (heightIsDoubled) {
        if (height % 2 != 0) return false;
        height /= 2;
    }
    h->height = height;
    if (static_cast<int64_t>(h->width) * h->height > kMaxPixels) return false;

    const int bpp = h->bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 32) return false;
    if (h->compression == kBiRle4 && bpp != 4) return false;
    if (h->compression == kBiRle8 && bpp != 8) return false;
    if (h->compression != kBiRgb && h->compression != kBiRle4 && h->compression != kBiRle8) return false;
    if (h->compression != kBiRgb && h->topDown) return false;  // run-length pictures are bottom-up

    size_t entries = 0;
    if (bpp <= 8) {
        const uint32_t full = 1u << bpp;
        if (colorsUsed > full) return false;
        entries = colorsUsed != 0 ? colorsUsed : full;
    }
    const size_t tableEnd = headerSize + entries * 4;
    if (tableEnd > size) return false;
    h->palette.resize(entries);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* q = data + headerSize + i * 4;  // blue, green, red, reserved
        h->palette[i] = (static_cast<uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
    }
    h->pixelOffset = tableEnd;
    return true;
}

size_t Stride(int32_t width, int bitsPerPixel) {
    return ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

// Uncompressed rows, each padded to 32 bits.
bool DecodeRows(const uint8_t* data, size_t size, const Header& h, Bitmap* out) {
    const size_t stride = Stride(h.width, h.bitsPerPixel);
    if (h.pixelOffset > size || (size - h.pixelOffset) / stride < static_cast<size_t>(h.height)) return false;
    Bitmap bitmap(h.width, h.height);
    for (int32_t row = 0; row < h.height; ++row) {
        const uint8_t* src = data + h.pixelOffset + static_cast<size_t>(row) * stride;
        const int32_t y = h.topDown ? row : h.height - 1 - row;
        for (int32_t x = 0; x < h.width; ++x) {
            if (h.bitsPerPixel == 32) {
                bitmap.at(x, y) = U32(src + 4 * x) & 0x00FFFFFFu;
                continue;
            }
            uint32_t index;
            if (h.bitsPerPixel == 8) {
                index = src[x];
            } else if (h.bitsPerPixel == 4) {
                index = (x % 2 == 0) ? (src[x / 2] >> 4) : (src[x / 2] & 0x0F);
            } else {
                index = (src[x / 8] >> (7 - x % 8)) & 1;
            }
            if (index >= h.palette.size()) return false;
            bitmap.at(x, y) = h.palette[index];
        }
    }
    *out = std::move(bitmap);
    return true;
}

// BI_RLE4 and BI_RLE8: runs of one or two alternating indices, literal runs padded to 16
// bits, end of line, delta, end of bitmap. Pixels no code reaches take colour 0.
bool DecodeRunLength(const uint8_t* data, size_t size, const Header& h, Bitmap* out) {
    if (h.palette.empty()) return false;
    const bool four = h.compression == kBiRle4;
    Bitmap bitmap(h.width, h.height, h.palette[0]);
    size_t pos = h.pixelOffset;
    int64_t x = 0;
    int64_t row = 0;  // counted from the bottom
    auto put = [&](uint32_t index) {
        if (x >= h.width || row >= h.height || index >= h.palette.size()) return false;
        bitmap.at(static_cast<int32_t>(x), static_cast<int32_t>(h.height - 1 - row)) = h.palette[index];
        ++x;
        return true;
    };
    for (;;) {
        if (pos + 2 > size) return false;
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const uint32_t index = four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value;
                if (!put(index)) return false;
            }
        } else if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (pos + 2 > size) return false;
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
            if (x > h.width || row > h.height || (row == h.height && x > 0)) return false;
        } else {  // literal run of `value` pixels
            const size_t bytes = four ? (value + 1u) / 2 : value;
            const size_t padded = (bytes + 1) & ~size_t{1};
            if (pos + padded > size) return false;
            for (int i = 0; i < value; ++i) {
                const uint8_t b = data[pos + (four ? i / 2 : i)];
                const uint32_t index = four ? ((i % 2 == 0) ? b >> 4 : b & 0x0F) : b;
                if (!put(index)) return false;
            }
            pos += padded;
        }
    }
    *out = std::move(bitmap);
    return true;
}

bool Decode(const uint8_t* data, size_t size, bool heightIsDoubled, Header* h, Bitmap* out) {
    if (data == nullptr || !ReadHeader(data, size, heightIsDoubled, h)) return false;
    if (h->compression == kBiRgb) return DecodeRows(data, size, *h, out);
    return DecodeRunLength(data, size, *h, out);
}

}  // namespace

bool DecodeDib(const uint8_t* data, size_t size, Bitmap* out) {
    Header h;
    return Decode(data, size, false, &h, out);
}

bool DecodeBmpFile(const uint8_t* data, size_t size, Bitmap* out) {
    if (data == nullptr || size < 14 || data[0] != 'B' || data[1] != 'M') return false;
    return DecodeDib(data + 14, size - 14, out);
}

bool DecodeIcon(const uint8_t* data, size_t size, Bitmap* out) {
    if (data == nullptr || size < 6 + 16) return false;
    if (U16(data) != 0 || U16(data + 2) != 1 || U16(data + 4) == 0) return false;
    const uint8_t* entry = data + 6;
    const uint32_t bytes = U32(entry + 8);
    const uint32_t offset = U32(entry + 12);
    if (offset > size || bytes > size - offset) return false;
    const uint8_t* image = data + offset;

    Header h;
    Bitmap colours;
    if (!Decode(image, bytes, true, &h, &colours) || h.compression != kBiRgb) return false;
    // The AND mask follows the colour rows: 1 bit a pixel, rows padded to 32 bits.
    const size_t maskOffset = h.pixelOffset + Stride(h.width, h.bitsPerPixel) * h.height;
    const size_t maskStride = Stride(h.width, 1);
    if (maskOffset > bytes || (bytes - maskOffset) / maskStride < static_cast<size_t>(h.height)) return false;
    for (int32_t row = 0; row < h.height; ++row) {
        const uint8_t* src = image + maskOffset + static_cast<size_t>(row) * maskStride;
        const int32_t y = h.topDown ? row : h.height - 1 - row;
        for (int32_t x = 0; x < h.width; ++x) {
            const bool transparent = (src[x / 8] >> (7 - x % 8)) & 1;
            uint32_t& p = colours.at(x, y);
            p = transparent ? (p & 0x00FFFFFFu) : (p | 0xFF000000u);
        }
    }
    *out = std::move(colours);
    return true;
}

}  // namespace gfx
