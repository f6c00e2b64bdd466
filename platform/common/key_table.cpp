#include "platform/common/key_table.h"

#include <cctype>
#include <cstring>

#include "platform/keys.h"

namespace platform::keys {

namespace {

// Rows for a run of keys whose codes count up together: letters, digits, the keypad.
constexpr int kUsageA = 4;       // A..Z are 4..29
constexpr int kUsageDigit1 = 30;  // 1..9 are 30..38, 0 is 39
constexpr int kUsageKeypad1 = 89;  // keypad 1..9 are 89..97, keypad 0 is 98

#define KD_LETTER(c) {#c, #c[0], #c[0], "Key" #c, kUsageA + (#c[0] - 'A'), 'a' + (#c[0] - 'A'), true, true}
#define KD_DIGIT(d) \
    {#d, vk::Digit0 + d, vk::Digit0 + d, "Digit" #d, d == 0 ? kUsageDigit1 + 9 : kUsageDigit1 + d - 1, 0, true, true}
#define KD_KEYPAD(d, off)                                                                              \
    {"Keypad " #d, vk::Numpad0 + d, off, "Numpad" #d, d == 0 ? kUsageKeypad1 + 9 : kUsageKeypad1 + d - 1, 0, \
     false, false}

}  // namespace

// Left and right variants share one code and have a row each.
const KeyRow kKeyRows[] = {
    // name, code, NumLock off, browser, USB usage, SDL keycode, script, listed
    {"Left", vk::Left, vk::Left, "ArrowLeft", 80, 0, true, true},
    {"Up", vk::Up, vk::Up, "ArrowUp", 82, 0, true, true},
    {"Right", vk::Right, vk::Right, "ArrowRight", 79, 0, true, true},
    {"Down", vk::Down, vk::Down, "ArrowDown", 81, 0, true, true},
    {"Space", vk::Space, vk::Space, "Space", 44, 0, true, true},
    {"Enter", vk::Return, vk::Return, "Enter", 40, 0, true, true},
    {"Enter", vk::Return, vk::Return, "NumpadEnter", 88, 0, false, false},
    {"Escape", vk::Escape, vk::Escape, "Escape", 41, 0, true, true},
    {"Tab", vk::Tab, vk::Tab, "Tab", 43, 0, true, false},
    {"Backspace", vk::Back, vk::Back, "Backspace", 42, 0, true, false},
    {"F1", vk::F1, vk::F1, "F1", 58, 0, true, true},
    {"F2", vk::F2, vk::F2, "F2", 59, 0, true, true},
    // The browser's own fullscreen is the player's on the page.
    {"F11", vk::F11, vk::F11, "", 68, 0, false, true},
    {"Pause", vk::Pause, vk::Pause, "Pause", 72, 0, false, true},
    {"Shift", vk::Shift, vk::Shift, "ShiftLeft", 225, 0, false, false},
    {"Shift", vk::Shift, vk::Shift, "ShiftRight", 229, 0, false, false},
    {"Ctrl", vk::Control, vk::Control, "ControlLeft", 224, 0, false, false},
    {"Ctrl", vk::Control, vk::Control, "ControlRight", 228, 0, false, false},
    {"Alt", vk::Menu, vk::Menu, "AltLeft", 226, 0, false, true},
    {"Alt", vk::Menu, vk::Menu, "AltRight", 230, 0, false, false},
    // Letters by what the layout prints, as Windows reports them.
    KD_LETTER(A), KD_LETTER(B), KD_LETTER(C), KD_LETTER(D), KD_LETTER(E), KD_LETTER(F), KD_LETTER(G),
    KD_LETTER(H), KD_LETTER(I), KD_LETTER(J), KD_LETTER(K), KD_LETTER(L), KD_LETTER(M), KD_LETTER(N),
    KD_LETTER(O), KD_LETTER(P), KD_LETTER(Q), KD_LETTER(R), KD_LETTER(S), KD_LETTER(T), KD_LETTER(U),
    KD_LETTER(V), KD_LETTER(W), KD_LETTER(X), KD_LETTER(Y), KD_LETTER(Z),
    // The digit row by where the keys sit, as Windows does.
    KD_DIGIT(1), KD_DIGIT(2), KD_DIGIT(3), KD_DIGIT(4), KD_DIGIT(5), KD_DIGIT(6), KD_DIGIT(7),
    KD_DIGIT(8), KD_DIGIT(9), KD_DIGIT(0),
    // The keypad as Windows reports it: with NumLock on, digits and point have codes of their
    // own (never the practice keys); with NumLock off, they are the keys printed under them.
    KD_KEYPAD(0, vk::Insert), KD_KEYPAD(1, vk::End), KD_KEYPAD(2, vk::Down), KD_KEYPAD(3, vk::Next),
    KD_KEYPAD(4, vk::Left), KD_KEYPAD(5, vk::Clear), KD_KEYPAD(6, vk::Right), KD_KEYPAD(7, vk::Home),
    KD_KEYPAD(8, vk::Up), KD_KEYPAD(9, vk::Prior),
    {"Keypad .", vk::Decimal, vk::Delete, "NumpadDecimal", 99, 0, false, false},
    {"Keypad /", vk::Divide, vk::Divide, "NumpadDivide", 84, 0, false, false},
    {"Keypad *", vk::Multiply, vk::Multiply, "NumpadMultiply", 85, 0, false, false},
    {"Keypad -", vk::Subtract, vk::Subtract, "NumpadSubtract", 86, 0, false, false},
    {"Keypad +", vk::Add, vk::Add, "NumpadAdd", 87, 0, false, false},
    // The volume keys, by what the layout prints on them as Windows reports them; "+" where a
    // layout has a key of its own for it.
    {"-", vk::OemMinus, vk::OemMinus, "Minus", 45, '-', true, true},
    {"=", vk::OemPlus, vk::OemPlus, "Equal", 46, '=', false, true},
    {"+", vk::OemPlus, vk::OemPlus, "", 0, '+', false, false},
    // A pad's face buttons by themselves (they give Space too): bindings may name them.
    {"Pad A", vk::GamepadA, vk::GamepadA, "", -1, 0, false, false},
    {"Pad B", vk::GamepadB, vk::GamepadB, "", -1, 0, false, false},
    {"Pad X", vk::GamepadX, vk::GamepadX, "", -1, 0, false, false},
    {"Pad Y", vk::GamepadY, vk::GamepadY, "", -1, 0, false, false},
};

#undef KD_LETTER
#undef KD_DIGIT
#undef KD_KEYPAD

const size_t kKeyRowCount = sizeof kKeyRows / sizeof kKeyRows[0];

const KeyRow* ScriptKey(const char* word) {
    for (size_t i = 0; i < kKeyRowCount; ++i) {
        const KeyRow& row = kKeyRows[i];
        if (!row.script) continue;
        const char* a = row.name;
        const char* b = word;
        while (*a != 0 && *b == std::toupper(static_cast<unsigned char>(*a))) ++a, ++b;
        if (*a == 0 && *b == 0) return &row;
    }
    return nullptr;
}

}  // namespace platform::keys
