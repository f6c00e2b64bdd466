// The picture decoder on any bytes: as a packed DIB (also behind a 14-byte file header, so
// the .bmp seeds reach it), as a .bmp file and as an icon.
#include <cstddef>
#include <cstdint>

#include "fuzz/require.h"
#include "gfx/dib.h"

namespace {

using Decoder = bool (*)(const uint8_t*, size_t, gfx::Bitmap*);

void Check(Decoder decode, const uint8_t* data, size_t size, bool colourOnly) {
    const gfx::Bitmap before(2, 1, 0xC0FFEE);
    gfx::Bitmap out = before;
    if (!decode(data, size, &out)) {
        Require(out.width == before.width && out.height == before.height && out.pixels == before.pixels,
                "a rejected picture leaves the output untouched");
        return;
    }
    Require(out.width > 0 && out.height > 0, "an accepted picture is at least 1 x 1");
    Require(out.pixels.size() == static_cast<size_t>(out.width) * static_cast<size_t>(out.height),
            "an accepted picture has width x height pixels");
    // Nothing can describe more than 255 pixels in two bytes, so a small input never makes a
    // big picture.
    Require(out.pixels.size() <= 128 * size, "no more pixels than the bytes can describe");
    if (colourOnly) {
        for (const uint32_t pixel : out.pixels) Require(pixel <= 0xFFFFFFu, "a picture's pixels are 0x00RRGGBB");
    }
    gfx::Bitmap again = out;
    Require(decode(data, size, &again) && again.pixels == out.pixels, "decoding twice gives the same picture");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(gfx::DecodeDib, data, size, true);
    if (size >= 14) Check(gfx::DecodeDib, data + 14, size - 14, true);
    Check(gfx::DecodeBmpFile, data, size, true);
    Check(gfx::DecodeIcon, data, size, false);
    return 0;
}
