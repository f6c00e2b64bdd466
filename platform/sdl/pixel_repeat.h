#pragma once

#include <cstdint>

// Whole-factor nearest-neighbour scaling of one row: each pixel written `scale` times over,
// side by side. Plain C++ on wide stores where the compiler offers them, so that a row at six
// times costs little more than writing it once.
namespace pixel_repeat {

// `width` pixels of `from` into `width * scale` pixels at `to`; nothing past them is touched.
void RepeatRow(const uint32_t* from, int32_t width, int32_t scale, uint32_t* to);

// Whether `to` holds `from` repeated, where `to` is only ever written a whole run per pixel
// (by RepeatRow): the first of each run tells.
bool Repeats(const uint32_t* to, const uint32_t* from, int32_t width, int32_t scale);

}  // namespace pixel_repeat
