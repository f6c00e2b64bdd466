/*
 * Letters menu text from one picture and its mask. The constructor measures each cell's inked
 * columns once, and Width and Draw both advance by those figures, so text is measured as it is
 * drawn. Letter records a line by drawing it on two blank bitmaps, which LetteredLine then puts
 * down in a single blit. Without a usable font Width gives 0 and nothing is drawn.
 */
#include "app/menu/menu_font.h"

#include <memory>

#include "gfx/pictures.h"

namespace app {

namespace {

constexpr int kFirst = 32;
constexpr int kLast = 126;
constexpr int kColumns = 16;
constexpr int kRows = 6;            // of one style
constexpr int32_t kSpaceWidth = 7;  // the space's cell holds no ink to measure
constexpr int32_t kOverlap = 1;     // neighbours share their outer ring's column

std::shared_ptr<const gfx::Bitmap> Find(gfx::Pictures* pictures, const char* name) {
    return pictures != nullptr ? pictures->Find(name) : nullptr;
}

}  // namespace

MenuFont::MenuFont(gfx::Pictures* pictures) {
    image_ = Find(pictures, "MENUFONT");
    mask_ = Find(pictures, "MENUFONT_MASK");
    // Both pictures are read at the same coordinates, so their sizes must match, and two styles of
    // 6 rows need at least 352 by 288 pixels. On failure both are dropped, since Loaded looks at
    // image_ alone.
    if (image_ == nullptr || mask_ == nullptr || mask_->width != image_->width || mask_->height != image_->height ||
        image_->width < kColumns * kCellWidth || image_->height < 2 * kRows * kCellHeight) {
        image_ = mask_ = nullptr;
        return;
    }
    for (int c = kFirst; c <= kLast; ++c) {
        const int i = c - kFirst;
        // 'A' is 65, so i is 33: column 1, row 2, its cell at x 22, y 48. Only the Plain half is
        // measured; Chosen glyphs are drawn with the same figures.
        const int32_t cx = (i % kColumns) * kCellWidth;
        const int32_t cy = (i / kColumns) * kCellHeight;
        int32_t first = kCellWidth;
        int32_t last = -1;
        for (int32_t y = 0; y < kCellHeight; ++y) {
            for (int32_t x = 0; x < kCellWidth; ++x) {
                if ((mask_->at(cx + x, cy + y) & 0xFFFFFF) == 0) continue;
                if (x < first) first = x;
                if (x > last) last = x;
            }
        }
        left_[i] = last < 0 ? 0 : first;
        width_[i] = last < 0 ? kSpaceWidth : last - first + 1;
    }
}

int32_t MenuFont::Index(char c) const {
    const int code = static_cast<unsigned char>(c);
    // Each byte counts by itself, so a two-byte UTF-8 character becomes two spaces.
    return code < kFirst || code > kLast ? 0 : code - kFirst;
}

int32_t MenuFont::Width(const std::string& text) const {
    if (!Loaded() || text.empty()) return 0;
    int32_t width = 0;
    for (char c : text) width += width_[Index(c)] - kOverlap;
    // The last glyph has no neighbour to overlap, so its column comes back: widths 10 and 12 give
    // 9 + 11 + 1 = 21.
    return width + kOverlap;
}

void MenuFont::Draw(gfx::Bitmap& target, int32_t x, int32_t y, const std::string& text, TextStyle style) const {
    if (!Loaded()) return;
    const int32_t styleTop = style == TextStyle::Chosen ? kRows * kCellHeight : 0;
    for (char c : text) {
        const int i = Index(c);
        // Index 0 is the space: nothing to blit, but x still moves on below.
        if (i != 0) {
            const int32_t sx = (i % kColumns) * kCellWidth + left_[i];
            const int32_t sy = styleTop + (i / kColumns) * kCellHeight;
            gfx::BlitMasked(target, x, y, width_[i], kCellHeight, *mask_, *image_, sx, sy);
        }
        x += width_[i] - kOverlap;
    }
}

LetteredLine MenuFont::Letter(const std::string& text, TextStyle style) const {
    LetteredLine line;
    const int32_t width = Width(text);
    if (width <= 0) return line;
    line.mask = gfx::Bitmap(width, kCellHeight, 0u);
    line.image = gfx::Bitmap(width, kCellHeight, 0xFFFFFFFFu);
    // Per bit, 0 in the mask and 1 in the image means the target is kept, 0 in both clears it, 1
    // in both sets it.
    Draw(line.mask, 0, 0, text, style);
    Draw(line.image, 0, 0, text, style);
    return line;
}

void LetteredLine::Draw(gfx::Bitmap& target, int32_t x, int32_t y) const {
    if (image.width > 0) gfx::BlitMasked(target, x, y, image.width, image.height, mask, image, 0, 0);
}

void MenuFont::DrawCentred(gfx::Bitmap& target, int32_t y, const std::string& text, TextStyle style) const {
    Draw(target, (target.width - Width(text)) / 2, y, text, style);
}

}  // namespace app
