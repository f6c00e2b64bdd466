#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/bitmap.h"

namespace gfx {

// Decodes a packed device-independent bitmap (BITMAPINFOHEADER, colour table, pixels), the
// form a bitmap resource is stored in: 1, 4 or 8 bits per pixel, BI_RGB or BI_RLE4
// (BI_RLE8 too), bottom-up or top-down. Every colour comes from the picture's own table.
// Bad or truncated data returns false and leaves *out untouched.
bool DecodeDib(const uint8_t* data, size_t size, Bitmap* out);

// The same straight into *target's pixels (its own or lent), which must be the picture's size
// (false otherwise, untouched): no memory beyond the colour table. Data that turns out bad
// part way returns false with the rows before it drawn.
bool DecodeDibInto(const uint8_t* data, size_t size, Bitmap* target);

// The same for a .bmp file: skips its 14-byte BITMAPFILEHEADER.
bool DecodeBmpFile(const uint8_t* data, size_t size, Bitmap* out);

// Decodes the first image of a .ico file into 0xAARRGGBB pixels (alpha 0 where its AND
// mask is set, 0xFF elsewhere).
bool DecodeIcon(const uint8_t* data, size_t size, Bitmap* out);

}  // namespace gfx
