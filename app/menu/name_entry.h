#pragma once

#include <cstdint>
#include <string>

#include "app/menu/menu_font.h"
#include "parse/player_name.h"
#include "gfx/bitmap.h"
#include "scene/key_snapshot.h"

namespace app {

// A name for the board, typed on the keyboard or picked from a grid of letters with the
// arrows or a pad (A picks, B rubs out): 1 to 16 letters, digits, spaces and -_. as the board
// takes them.
class NameEntry {
public:
    enum class State { Editing, Done, Cancelled };
    static constexpr size_t kMaxLength = parse::kMaxPlayerNameLength;

    explicit NameEntry(std::string name = "");
    // pressed: the keys that went down this update; held: the keys down now (Shift).
    State Update(const scene::KeySnapshot& pressed, const scene::KeySnapshot& held);
    void Draw(gfx::Bitmap& frame, const MenuFont& font, int32_t top) const;
    const std::string& Name() const { return name_; }
    // The cell a point of the frame is on (for a click), or -1.
    int32_t CellAt(int32_t x, int32_t y, int32_t top) const;
    State Pick(int32_t cell);  // as A or Enter on that cell

private:
    int32_t cursor_;  // a cell of the grid; the last two are "Rub out" and "Done"
    std::string name_;
};

}  // namespace app
