#pragma once

#include <cstdint>

#include "gfx/sprite.h"

namespace gfx {

// Width of one glyph in the digit strip (digit d is cut from columns 15d to 15d + 14).
constexpr int32_t kDigitWidth = 15;

// The 32 bits of a score read as a signed number, the way the readouts show them.
int32_t AsSigned(uint32_t value);

// Draws `value` as "%08d" through the digit strip, glyph k at x0 + 15k on the sprite's y:
// at most nine glyphs; places past the text, and a minus sign, stay empty.
void DrawDigitReadout(Bitmap& target, Sprite& digits, int32_t x0, uint32_t value);

}  // namespace gfx
