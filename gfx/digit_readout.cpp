/*
 * Formats the value as signed text, then steps one sprite along it, leaving its x and srcX
 * changed.
 */
#include "gfx/digit_readout.h"

#include <cstdio>

namespace gfx {

namespace {
constexpr int32_t kReadoutGlyphs = 9;
}

int32_t AsSigned(uint32_t value) {
    if (value <= 0x7FFFFFFFu) return static_cast<int32_t>(value);
    // Subtracting in steps keeps every intermediate within int32_t: 0xFFFFFFFF gives 0x7FFFFFFF,
    // then 0, then -1.
    return static_cast<int32_t>(value - 0x80000000u) - 0x7FFFFFFF - 1;
}

void DrawDigitReadout(Bitmap& target, Sprite& digits, int32_t x0, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", static_cast<int>(AsSigned(value)));
    for (int32_t k = 0; k < kReadoutGlyphs && text[k] != '\0'; ++k) {
        if (text[k] < '0' || text[k] > '9') continue;
        digits.x = x0 + kDigitWidth * k;
        digits.srcX = kDigitWidth * (text[k] - '0');
        digits.Draw(target);
    }
}

}  // namespace gfx
