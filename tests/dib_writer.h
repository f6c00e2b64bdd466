#pragma once

// A tiny writer of packed DIBs, .bmp files and .ico files, so that tests and benchmarks
// build their pictures in code, byte by byte.

#include <cstdint>
#include <vector>

namespace dibw {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFFu);
    Put16(b, v >> 16);
}

struct Header {
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative: top-down
    uint16_t planes = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;  // 0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4
    std::vector<uint32_t> palette;  // 0xRRGGBB
    int64_t coloursUsed = -1;       // -1: the palette's size
};

// Header (padded with zeros up to headerSize), colour table, then `bits` as given.
inline Bytes PackDib(const Header& h, const Bytes& bits) {
    Bytes b;
    Put32(b, h.headerSize);
    Put32(b, static_cast<uint32_t>(h.width));
    Put32(b, static_cast<uint32_t>(h.height));
    Put16(b, h.planes);
    Put16(b, h.bitCount);
    Put32(b, h.compression);
    Put32(b, static_cast<uint32_t>(bits.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<uint32_t>(h.coloursUsed >= 0 ? h.coloursUsed : static_cast<int64_t>(h.palette.size())));
    Put32(b, 0);
    b.resize(h.headerSize >= 40 ? h.headerSize : b.size(), 0);
    for (uint32_t c : h.palette) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c >> 16));
        b.push_back(0);
    }
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

// Packs colour indices (rows given top first) into padded BI_RGB rows at 1, 4 or 8 bits,
// stored bottom row first unless topDown.
inline Bytes PackRows(const std::vector<std::vector<uint8_t>>& rows, int bitCount, bool topDown = false) {
    Bytes b;
    const size_t n = rows.size();
    for (size_t r = 0; r < n; ++r) {
        const auto& row = rows[topDown ? r : n - 1 - r];
        const size_t stride = (row.size() * bitCount + 31) / 32 * 4;
        Bytes packed(stride, 0);
        for (size_t x = 0; x < row.size(); ++x) {
            const size_t bit = x * bitCount;
            packed[bit / 8] |= static_cast<uint8_t>(row[x] << (8 - bitCount - bit % 8));
        }
        b.insert(b.end(), packed.begin(), packed.end());
    }
    return b;
}

// 24-bit rows from 0xRRGGBB colours (rows given top first), stored bottom row first.
inline Bytes PackRgbRows(const std::vector<std::vector<uint32_t>>& rows) {
    Bytes b;
    for (size_t r = rows.size(); r-- > 0;) {
        const size_t start = b.size();
        for (uint32_t c : rows[r]) {
            b.push_back(static_cast<uint8_t>(c));
            b.push_back(static_cast<uint8_t>(c >> 8));
            b.push_back(static_cast<uint8_t>(c >> 16));
        }
        while ((b.size() - start) % 4 != 0) b.push_back(0);
    }
    return b;
}

// BI_RLE4 stream of 4-bit indices (rows given top first): one encoded run per stretch of
// equal pixels, an end of line after every row and an end of bitmap.
inline Bytes EncodeRle4(const std::vector<std::vector<uint8_t>>& rows) {
    Bytes b;
    for (size_t r = rows.size(); r-- > 0;) {
        const auto& row = rows[r];
        for (size_t x = 0; x < row.size();) {
            size_t run = 1;
            while (x + run < row.size() && run < 255 && row[x + run] == row[x]) ++run;
            b.push_back(static_cast<uint8_t>(run));
            b.push_back(static_cast<uint8_t>(row[x] << 4 | row[x]));
            x += run;
        }
        b.push_back(0);
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(1);
    return b;
}

// A .bmp file: the 14-byte file header in front of a packed DIB whose pixels follow its table.
inline Bytes ToBmpFile(const Bytes& dib, uint32_t pixelsAt) {
    Bytes b = {'B', 'M'};
    Put32(b, static_cast<uint32_t>(14 + dib.size()));
    Put32(b, 0);
    Put32(b, pixelsAt);
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// A .ico file with one image (an info header of doubled height, colours, AND mask).
inline Bytes ToIcon(const Bytes& image, uint8_t width, uint8_t height) {
    Bytes b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, 1);
    b.push_back(width);
    b.push_back(height);
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, static_cast<uint32_t>(image.size()));
    Put32(b, 22);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}

}  // namespace dibw
