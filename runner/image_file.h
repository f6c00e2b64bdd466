#pragma once

#include <string>

#include "gfx/bitmap.h"

namespace sim {

// Writes the picture as a 24-bit BMP, or as a PNG when the name ends in ".png".
// False (with the reason in *error) when the file cannot be written.
bool WriteImageFile(const std::string& path, const gfx::Bitmap& picture, std::string* error);

std::string EncodeBmp(const gfx::Bitmap& picture);
// An RGB PNG with uncompressed ("stored") deflate blocks: large but needs no library.
std::string EncodePng(const gfx::Bitmap& picture);

}  // namespace sim
