#include "platform/sdl/pixel_repeat.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixel_repeat {

namespace {

#if defined(__SSE2__)
void Store(uint32_t* to, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v); }

// Four pixels at a time into whole vectors: ab cd -> aabb ccdd, or aaab bbcc cddd.
int32_t RepeatFours(const uint32_t* from, int32_t width, int32_t scale, uint32_t* to) {
    int32_t x = 0;
    if (scale == 2) {
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            Store(to + 2 * x, _mm_unpacklo_epi32(v, v));
            Store(to + 2 * x + 4, _mm_unpackhi_epi32(v, v));
        }
    } else if (scale == 3) {
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            Store(to + 3 * x, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
            Store(to + 3 * x + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
            Store(to + 3 * x + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
        }
    } else if (scale >= 4) {
        // One pixel's run of four or more: whole vectors, the last one overlapping the one
        // before it rather than running into the next pixel's.
        for (; x < width; ++x) {
            const __m128i v = _mm_set1_epi32(static_cast<int>(from[x]));
            uint32_t* run = to + static_cast<size_t>(x) * scale;
            for (int32_t k = 0; k + 4 <= scale; k += 4) Store(run + k, v);
            if (scale % 4 != 0) Store(run + scale - 4, v);
        }
    }
    return x;
}
#else
int32_t RepeatFours(const uint32_t*, int32_t, int32_t, uint32_t*) { return 0; }
#endif

}  // namespace

void RepeatRow(const uint32_t* from, int32_t width, int32_t scale, uint32_t* to) {
    if (scale == 1) {
        std::memcpy(to, from, static_cast<size_t>(width) * 4);
        return;
    }
    int32_t x = RepeatFours(from, width, scale, to);
    for (uint32_t* out = to + static_cast<size_t>(x) * scale; x < width; ++x) {
        for (int32_t k = 0; k < scale; ++k) *out++ = from[x];
    }
}

bool Repeats(const uint32_t* to, const uint32_t* from, int32_t width, int32_t scale) {
    if (scale == 1) return std::memcmp(to, from, static_cast<size_t>(width) * 4) == 0;
    // Sixteen pixels a test, with no branch between them: reading `to` back is most of the
    // cost (a frame's rows at three times are 2 MB), and this keeps the reads streaming.
    constexpr int32_t kChunk = 16;
    int32_t x = 0;
    for (; x + kChunk <= width; x += kChunk) {
        uint32_t differ = 0;
        for (int32_t k = 0; k < kChunk; ++k) differ |= to[static_cast<size_t>(x + k) * scale] ^ from[x + k];
        if (differ != 0) return false;
    }
    for (; x < width; ++x) {
        if (to[static_cast<size_t>(x) * scale] != from[x]) return false;
    }
    return true;
}

}  // namespace pixel_repeat
