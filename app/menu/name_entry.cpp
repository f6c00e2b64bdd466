/*
 * Edits one line of text through a single cursor over numbered cells: the letters first, then "Rub
 * out" and "Done". Update turns newly pressed keys into cursor moves, typed letters or a call to
 * Pick, which applies a cell and says whether the entry is finished. CellAt maps a point to that
 * same numbering, so its result can go straight to Pick, where -1 does nothing. Draw and CellAt
 * must be given the same top, or points land on the wrong cells.
 */
#include "app/menu/name_entry.h"

#include <string>

namespace app {

const Alphabet kNameLetters = {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -_.", 11,
                               parse::kMaxPlayerNameLength};
const Alphabet kAddressLetters = {"abcdefghijklmnopqrstuvwxyz0123456789:/.-_~?=&%+#", 12, 200};

namespace {

constexpr int32_t kCellWidth = 26;
constexpr int32_t kCellHeight = 22;
constexpr int32_t kGridOffset = 40;  // below the text
constexpr size_t kShown = 26;        // of a longer text, its end

// The letters fill `rows` rows of `columns`; under them "Rub out" and "Done", two wide cells.
struct Grid {
    int32_t count, columns, rows, rubOut, done, left;
    // The division drops a partly filled row, so the letters must be a multiple of columns. For
    // names, 66 letters by 11 give 6 rows, "Rub out" is cell 66, "Done" is 67 and left is (480 -
    // 286) / 2 = 97.
    explicit Grid(const Alphabet& a)
        : count(static_cast<int32_t>(std::char_traits<char>::length(a.letters))),
          columns(a.columns),
          rows(count / columns),
          rubOut(count),
          done(count + 1),
          left((480 - columns * kCellWidth) / 2) {}
};

char Typed(int key, bool shift) {
    // Letter key codes are the capitals whether or not Shift is down, so lower case is worked out
    // here.
    if (key >= 'A' && key <= 'Z') return static_cast<char>(shift ? key : key - 'A' + 'a');
    if (key >= '0' && key <= '9') return static_cast<char>(key);
    if (key == 0x20) return ' ';
    if (key == 0xBD) return shift ? '_' : '-';  // the - key
    if (key == 0xBE) return '.';                // the . key
    return 0;
}

bool Takes(const Alphabet& alphabet, char c) {
    return std::string(alphabet.letters).find(c) != std::string::npos;
}

}  // namespace

// Keeps a pointer to the alphabet, which must outlive the entry. The cursor starts on "Done", so
// Enter at once accepts a name passed in.
NameEntry::NameEntry(std::string name, const Alphabet& alphabet)
    : alphabet_(&alphabet), cursor_(Grid(alphabet).done), name_(std::move(name)) {
    if (name_.size() > alphabet_->maxLength) name_.resize(alphabet_->maxLength);
}

NameEntry::State NameEntry::Pick(int32_t cell) {
    const Grid grid(*alphabet_);
    if (cell < 0 || cell > grid.done) return State::Editing;
    cursor_ = cell;
    // An empty text can't be finished; the entry stays open.
    if (cell == grid.done) return name_.empty() ? State::Editing : State::Done;
    if (cell == grid.rubOut) {
        if (!name_.empty()) name_.pop_back();
        return State::Editing;
    }
    if (name_.size() < alphabet_->maxLength) name_ += alphabet_->letters[cell];
    return State::Editing;
}

NameEntry::State NameEntry::Update(const scene::KeySnapshot& pressed, const scene::KeySnapshot& held) {
    const Grid grid(*alphabet_);
    if (pressed.IsDown(vk::Escape)) return State::Cancelled;
    if (pressed.IsDown(vk::Back) || pressed.IsDown(vk::GamepadB)) return Pick(grid.rubOut);
    if (pressed.IsDown(vk::Return) || pressed.IsDown(vk::GamepadA)) return Pick(cursor_);
    const int32_t row = cursor_ < grid.count ? cursor_ / grid.columns : grid.rows;
    const int32_t column = cursor_ < grid.count ? cursor_ % grid.columns : cursor_ == grid.rubOut ? 0 : grid.columns - 1;
    // With 11 columns, 0 to 4 lead to "Rub out" and 5 to 10 to "Done".
    const int32_t under = column < grid.columns / 2 ? grid.rubOut : grid.done;  // the wide cell below a column
    if (pressed.IsDown(vk::Left)) {
        cursor_ = cursor_ == 0 ? grid.done : cursor_ - 1;
    } else if (pressed.IsDown(vk::Right)) {
        cursor_ = cursor_ == grid.done ? 0 : cursor_ + 1;
    } else if (pressed.IsDown(vk::Up)) {
        // From a wide cell row equals grid.rows, so Up reaches the last row of letters: "Rub out"
        // (66) goes to 55, "Done" (67) to 65.
        cursor_ = row == 0 ? under : (row - 1) * grid.columns + column;
    } else if (pressed.IsDown(vk::Down)) {
        cursor_ = row == grid.rows ? column : row == grid.rows - 1 ? under : cursor_ + grid.columns;
    } else {
        // The keyboard types what the grid holds; Space is a letter here, so the pad's A
        // (which gives Space too) was taken above.
        const bool shift = held.IsDown(vk::Shift);
        // Several keys pressed in one update are added in key code order, each checked against the
        // length. The cursor moves to "Done" so that Enter after typing finishes.
        for (int key = 0; key < 256; ++key) {
            const char c = pressed.IsDown(key) ? Typed(key, shift) : 0;
            if (c == 0 || !Takes(*alphabet_, c) || name_.size() >= alphabet_->maxLength) continue;
            name_ += c;
            cursor_ = grid.done;
        }
    }
    return State::Editing;
}

int32_t NameEntry::CellAt(int32_t x, int32_t y, int32_t top) const {
    const Grid grid(*alphabet_);
    const int32_t gridTop = top + kGridOffset;
    // Tested before dividing, since division rounds toward zero and a point just left of the grid
    // would count as column 0.
    if (x < grid.left || y < gridTop) return -1;
    const int32_t column = (x - grid.left) / kCellWidth;
    const int32_t row = (y - gridTop) / kCellHeight;
    if (column >= grid.columns || row > grid.rows) return -1;
    if (row == grid.rows) return column < grid.columns / 2 ? grid.rubOut : grid.done;
    return row * grid.columns + column;
}

void NameEntry::Draw(gfx::Bitmap& frame, const MenuFont& font, int32_t top) const {
    const Grid grid(*alphabet_);
    // A text of 30 shows ".." and its last 24 characters, 26 in all.
    const std::string shown = name_.size() > kShown ? ".." + name_.substr(name_.size() - kShown + 2) : name_;
    font.DrawCentred(frame, top, (shown.empty() ? std::string("?") : shown) + "_", TextStyle::Chosen);
    const int32_t gridTop = top + kGridOffset;
    for (int32_t cell = 0; cell < grid.count; ++cell) {
        const char letter = alphabet_->letters[cell];
        const std::string glyph = letter == ' ' ? std::string("sp") : std::string(1, letter);
        const int32_t x = grid.left + (cell % grid.columns) * kCellWidth + (kCellWidth - font.Width(glyph)) / 2;
        font.Draw(frame, x, gridTop + (cell / grid.columns) * kCellHeight, glyph,
                  cell == cursor_ ? TextStyle::Chosen : TextStyle::Plain);
    }
    const int32_t lastRow = gridTop + grid.rows * kCellHeight + 4;
    const int32_t half = grid.columns * kCellWidth / 2;
    font.Draw(frame, grid.left + (half - font.Width("Rub out")) / 2, lastRow, "Rub out",
              cursor_ == grid.rubOut ? TextStyle::Chosen : TextStyle::Plain);
    font.Draw(frame, grid.left + half + (half - font.Width("Done")) / 2, lastRow, "Done",
              cursor_ == grid.done ? TextStyle::Chosen : TextStyle::Plain);
}

}  // namespace app
