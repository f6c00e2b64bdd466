/*
 * Turns a bitmap into the bytes of a BMP or PNG file and writes them out. Both encoders build the
 * whole file in one string through the small Put helpers, which append integers in the byte order
 * each format wants. The PNG path wraps raw rows in a zlib stream of stored blocks, then in chunks
 * with checksums. WriteImageFile picks the encoder by the file name and reports failures as text.
 */
#include "runner/image_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "runner/escaped.h"

namespace sim {
namespace {

void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutBE32(std::string& out, uint32_t value) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Sums from `from` to the end of the string, so PutChunk can checksum a chunk in place without the
// bytes before it.
uint32_t Crc32(const std::string& bytes, size_t from) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc = table[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const std::string& bytes) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (const char c : bytes) {
        a = (a + static_cast<uint8_t>(c)) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

// The length counts the data alone, while the CRC also covers the four type bytes; hence `start`
// is taken after the length is written.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    PutBE32(out, Crc32(out, start));
}

}  // namespace

std::string EncodeBmp(const gfx::Bitmap& picture) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and 15 + 3 = 18 is
    // rounded down to 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(picture.height);
    std::string out;
    out += "BM";
    PutLE(out, 14 + 40 + pixelBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, 14 + 40, 4);
    PutLE(out, 40, 4);  // BITMAPINFOHEADER
    PutLE(out, static_cast<uint32_t>(picture.width), 4);
    PutLE(out, static_cast<uint32_t>(picture.height), 4);  // positive: bottom row first
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);  // BI_RGB
    PutLE(out, pixelBytes, 4);
    PutLE(out, 2835, 4);  // 72 dpi
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    for (int32_t y = picture.height - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int32_t x = 0; x < picture.width; ++x) PutLE(out, picture.at(x, y), 3);  // B, G, R
        out.append(rowStart + rowBytes - out.size(), '\0');
    }
    return out;
}

std::string EncodePng(const gfx::Bitmap& picture) {
    std::string raw;
    raw.reserve(static_cast<size_t>(picture.height) * (1 + 3 * static_cast<size_t>(picture.width)));
    for (int32_t y = 0; y < picture.height; ++y) {
        raw.push_back('\0');  // filter: none
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.at(x, y);
            raw.push_back(static_cast<char>((p >> 16) & 0xFF));
            raw.push_back(static_cast<char>((p >> 8) & 0xFF));
            raw.push_back(static_cast<char>(p & 0xFF));
        }
    }

    std::string zlib = "\x78\x01";
    constexpr size_t kMaxBlock = 65535;
    size_t pos = 0;
    // A stored block's length field is 16 bits, so 120200 raw bytes make blocks of 65535 and
    // 54665. The body runs at least once, so even empty input gets the final block the stream
    // needs.
    do {
        const size_t length = raw.size() - pos < kMaxBlock ? raw.size() - pos : kMaxBlock;
        const bool last = pos + length == raw.size();
        zlib.push_back(last ? '\x01' : '\x00');  // stored block
        PutLE(zlib, static_cast<uint32_t>(length), 2);
        // Deflate requires the one's complement of the length after it, as a check.
        PutLE(zlib, static_cast<uint32_t>(~length & 0xFFFF), 2);
        zlib.append(raw, pos, length);
        pos += length;
    } while (pos < raw.size());
    PutBE32(zlib, Adler32(raw));

    std::string header;
    PutBE32(header, static_cast<uint32_t>(picture.width));
    PutBE32(header, static_cast<uint32_t>(picture.height));
    // The explicit 5 keeps the zero bytes, the first of which would otherwise end the text.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

    std::string out = "\x89PNG\r\n\x1a\n";
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", zlib);
    PutChunk(out, "IEND", std::string());
    return out;
}

bool WriteImageFile(const std::string& path, const gfx::Bitmap& picture, std::string* error) {
    // Case matters here: a name ending in ".PNG" gets a BMP.
    const bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    const std::string bytes = png ? EncodePng(picture) : EncodeBmp(picture);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        *error = "cannot create '" + Escaped(path) + "': " + std::strerror(errno);
        return false;
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so an error that appears only then is still caught by the test
    // below.
    file.close();
    if (!file) {
        *error = "cannot write '" + Escaped(path) + "'";
        return false;
    }
    return true;
}

}  // namespace sim
