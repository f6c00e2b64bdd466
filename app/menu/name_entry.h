#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/menu/menu_font.h"
#include "gfx/bitmap.h"
#include "parse/player_name.h"
#include "scene/key_snapshot.h"

namespace app {

// What a text entry takes: its letters, in rows of `columns` (filled), and how long it may grow.
struct Alphabet {
    const char* letters;
    int32_t columns;
    size_t maxLength;
};
// A name for the board: 1 to 16 letters, digits, spaces and -_. as the board takes them.
extern const Alphabet kNameLetters;
// A board's address: http://host:port/... (the keyboard has no : or /; the grid has).
extern const Alphabet kAddressLetters;

// A line of text typed on the keyboard or picked from a grid of letters with the arrows or a
// pad (A picks, B rubs out).
class NameEntry {
public:
    enum class State { Editing, Done, Cancelled };

    explicit NameEntry(std::string name = "", const Alphabet& alphabet = kNameLetters);
    // pressed: the keys that went down this update; held: the keys down now (Shift).
    State Update(const scene::KeySnapshot& pressed, const scene::KeySnapshot& held);
    void Draw(gfx::Bitmap& frame, const MenuFont& font, int32_t top) const;
    const std::string& Name() const { return name_; }
    // The cell a point of the frame is on (for a click), or -1.
    int32_t CellAt(int32_t x, int32_t y, int32_t top) const;
    State Pick(int32_t cell);  // as A or Enter on that cell

private:
    int32_t Count() const;  // letters
    int32_t Rows() const;   // of letters
    int32_t GridLeft() const;
    const Alphabet* alphabet_;
    int32_t cursor_;  // a letter, or the two cells under them: "Rub out" and "Done"
    std::string name_;
};

}  // namespace app
