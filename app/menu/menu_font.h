#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/pictures.h"

// The menu's lettering (res/art/menu_font.py): printable ASCII in cells of one size on one
// baseline, two styles one above the other. Each glyph's width is read from the mask, so the
// picture is the whole font.
namespace app {

enum class TextStyle { Plain, Chosen };

// A line lettered once, to be drawn again and again without the font: a mask and an image such
// that drawing them as a masked picture gives, bit for bit, what lettering the line gives.
struct LetteredLine {
    gfx::Bitmap mask;
    gfx::Bitmap image;
    void Draw(gfx::Bitmap& target, int32_t x, int32_t y) const;
    void DrawCentred(gfx::Bitmap& target, int32_t y) const { Draw(target, (target.width - image.width) / 2, y); }
};

class MenuFont {
public:
    static constexpr int32_t kCellWidth = 22;
    static constexpr int32_t kCellHeight = 24;
    static constexpr int32_t kLineHeight = 20;  // rows between baselines: the rings may touch

    // Loads MENUFONT from the run's pictures; without it every text is empty and nothing is drawn.
    explicit MenuFont(gfx::Pictures* pictures);
    bool Loaded() const { return image_ != nullptr; }
    int32_t Width(const std::string& text) const;
    // Text with its cells' top at y; a character outside the font is a space.
    void Draw(gfx::Bitmap& target, int32_t x, int32_t y, const std::string& text, TextStyle style) const;
    void DrawCentred(gfx::Bitmap& target, int32_t y, const std::string& text, TextStyle style) const;
    // The line lettered once. Each glyph's draw keeps, clears or sets every bit of what lies
    // under it, and so does any run of them: what they make of all zeros is the mask, of all
    // ones the image.
    LetteredLine Letter(const std::string& text, TextStyle style) const;

private:
    int32_t Index(char c) const;
    // The run's own decoded pictures, shared: every menu, hint and mark that letters with the
    // font holds no copy of its 800 KB.
    std::shared_ptr<const gfx::Bitmap> image_;
    std::shared_ptr<const gfx::Bitmap> mask_;
    int32_t left_[96] = {};   // a glyph's first inked column in its cell
    int32_t width_[96] = {};  // and how many columns it spans
};

}  // namespace app
