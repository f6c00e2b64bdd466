#pragma once

#include <cstdint>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/pictures.h"

// The menu's lettering (res/art/menu_font.py): printable ASCII in cells of one size on one
// baseline, two styles one above the other. Each glyph's width is read from the mask, so the
// picture is the whole font.
namespace app {

enum class TextStyle { Plain, Chosen };

class MenuFont {
public:
    static constexpr int32_t kCellWidth = 22;
    static constexpr int32_t kCellHeight = 24;
    static constexpr int32_t kLineHeight = 20;  // rows between baselines: the rings may touch

    // Loads MENUFONT from the run's pictures; without it every text is empty and nothing is drawn.
    explicit MenuFont(gfx::Pictures* pictures);
    bool Loaded() const { return image_.width > 0; }
    int32_t Width(const std::string& text) const;
    // Text with its cells' top at y; a character outside the font is a space.
    void Draw(gfx::Bitmap& target, int32_t x, int32_t y, const std::string& text, TextStyle style) const;
    void DrawCentred(gfx::Bitmap& target, int32_t y, const std::string& text, TextStyle style) const;

private:
    int32_t Index(char c) const;
    gfx::Bitmap image_;
    gfx::Bitmap mask_;
    int32_t left_[96] = {};   // a glyph's first inked column in its cell
    int32_t width_[96] = {};  // and how many columns it spans
};

}  // namespace app
