#include "app/menu/name_entry.h"

namespace app {

namespace {

constexpr const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -_.";
constexpr int32_t kLetterCount = sizeof kLetters - 1;  // 66
constexpr int32_t kColumns = 11;
constexpr int32_t kLetterRows = kLetterCount / kColumns;  // 6, full
static_assert(kLetterCount % kColumns == 0, "the letters fill their rows");
constexpr int32_t kRubOut = kLetterCount;  // the row under the letters: two wide cells
constexpr int32_t kDone = kLetterCount + 1;
constexpr int32_t kCells = kLetterCount + 2;
constexpr int32_t kRows = kLetterRows + 1;
constexpr int32_t kCellWidth = 26;
constexpr int32_t kCellHeight = 22;
constexpr int32_t kGridLeft = (480 - kColumns * kCellWidth) / 2;
constexpr int32_t kGridOffset = 40;  // below the name


char Typed(int key, bool shift) {
    if (key >= 'A' && key <= 'Z') return static_cast<char>(shift ? key : key - 'A' + 'a');
    if (key >= '0' && key <= '9') return static_cast<char>(key);
    if (key == 0x20) return ' ';
    if (key == 0xBD) return shift ? '_' : '-';  // the - key
    if (key == 0xBE) return '.';                // the . key
    return 0;
}

}  // namespace

NameEntry::NameEntry(std::string name) : cursor_(kDone), name_(std::move(name)) {
    if (name_.size() > kMaxLength) name_.resize(kMaxLength);
}

NameEntry::State NameEntry::Pick(int32_t cell) {
    if (cell < 0 || cell >= kCells) return State::Editing;
    cursor_ = cell;
    if (cell == kDone) return name_.empty() ? State::Editing : State::Done;
    if (cell == kRubOut) {
        if (!name_.empty()) name_.pop_back();
        return State::Editing;
    }
    if (name_.size() < kMaxLength) name_ += kLetters[cell];
    return State::Editing;
}

NameEntry::State NameEntry::Update(const scene::KeySnapshot& pressed, const scene::KeySnapshot& held) {
    if (pressed.IsDown(vk::Escape)) return State::Cancelled;
    if (pressed.IsDown(vk::Back) || pressed.IsDown(vk::GamepadB)) return Pick(kRubOut);
    if (pressed.IsDown(vk::Return) || pressed.IsDown(vk::GamepadA)) return Pick(cursor_);
    const int32_t row = cursor_ < kLetterCount ? cursor_ / kColumns : kLetterRows;
    const int32_t column = cursor_ < kLetterCount ? cursor_ % kColumns : cursor_ == kRubOut ? 0 : kColumns - 1;
    if (pressed.IsDown(vk::Left)) {
        cursor_ = cursor_ == 0 ? kDone : cursor_ - 1;
    } else if (pressed.IsDown(vk::Right)) {
        cursor_ = cursor_ == kDone ? 0 : cursor_ + 1;
    } else if (pressed.IsDown(vk::Up)) {
        cursor_ = row == 0 ? (column < kColumns / 2 ? kRubOut : kDone) : (row - 1) * kColumns + column;
    } else if (pressed.IsDown(vk::Down)) {
        cursor_ = row == kLetterRows ? column : row == kLetterRows - 1 ? (column < kColumns / 2 ? kRubOut : kDone)
                                                                       : cursor_ + kColumns;
    } else {
        // The keyboard types; Space is a letter here, so the pad's A (which gives Space too)
        // was taken above.
        const bool shift = held.IsDown(vk::Shift);
        for (int key = 0; key < 256; ++key) {
            const char c = pressed.IsDown(key) ? Typed(key, shift) : 0;
            if (c == 0 || name_.size() >= kMaxLength) continue;
            name_ += c;
            cursor_ = kDone;
        }
    }
    return State::Editing;
}

int32_t NameEntry::CellAt(int32_t x, int32_t y, int32_t top) const {
    const int32_t gridTop = top + kGridOffset;
    if (x < kGridLeft || y < gridTop) return -1;
    const int32_t column = (x - kGridLeft) / kCellWidth;
    const int32_t row = (y - gridTop) / kCellHeight;
    if (column >= kColumns || row >= kRows) return -1;
    if (row == kLetterRows) return column < kColumns / 2 ? kRubOut : kDone;
    return row * kColumns + column;
}

void NameEntry::Draw(gfx::Bitmap& frame, const MenuFont& font, int32_t top) const {
    font.DrawCentred(frame, top, (name_.empty() ? std::string("?") : name_) + "_", TextStyle::Chosen);
    const int32_t gridTop = top + kGridOffset;
    for (int32_t cell = 0; cell < kLetterCount; ++cell) {
        const std::string glyph = kLetters[cell] == ' ' ? std::string("sp") : std::string(1, kLetters[cell]);
        const int32_t x = kGridLeft + (cell % kColumns) * kCellWidth + (kCellWidth - font.Width(glyph)) / 2;
        font.Draw(frame, x, gridTop + (cell / kColumns) * kCellHeight, glyph,
                  cell == cursor_ ? TextStyle::Chosen : TextStyle::Plain);
    }
    const int32_t lastRow = gridTop + kLetterRows * kCellHeight + 4;
    const int32_t half = kColumns * kCellWidth / 2;
    font.Draw(frame, kGridLeft + (half - font.Width("Rub out")) / 2, lastRow, "Rub out",
              cursor_ == kRubOut ? TextStyle::Chosen : TextStyle::Plain);
    font.Draw(frame, kGridLeft + half + (half - font.Width("Done")) / 2, lastRow, "Done",
              cursor_ == kDone ? TextStyle::Chosen : TextStyle::Plain);
}

}  // namespace app
