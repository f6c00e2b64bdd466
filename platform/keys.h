#pragma once

// Windows virtual-key codes: the keyboard snapshot is indexed by them on every platform,
// so the game reads keys the same way whatever the backend.
namespace vk {
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Clear = 0x0C;  // keypad 5 with NumLock off
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Menu = 0x12;  // Alt
constexpr int Pause = 0x13;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21;  // Page Up
constexpr int Next = 0x22;   // Page Down
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
constexpr int Digit0 = 0x30;  // '0'..'9' are 0x30..0x39
constexpr int LetterA = 0x41;  // 'A'..'Z' are 0x41..0x5A
constexpr int LetterM = LetterA + ('M' - 'A');
constexpr int LetterP = LetterA + ('P' - 'A');
constexpr int Numpad0 = 0x60;  // keypad digits with NumLock on are 0x60..0x69
constexpr int Multiply = 0x6A;
constexpr int Add = 0x6B;
constexpr int Subtract = 0x6D;
constexpr int Decimal = 0x6E;
constexpr int Divide = 0x6F;
constexpr int F1 = 0x70;
constexpr int F2 = 0x71;
constexpr int F11 = 0x7A;
constexpr int OemPlus = 0xBB;   // the = and + key of the main block
constexpr int OemMinus = 0xBD;  // the - key of the main block
constexpr int GamepadA = 0xC3;  // VK_GAMEPAD_A..Y: a button by itself, besides the Space it also
constexpr int GamepadB = 0xC4;  // gives (the menu's back, a binding of its own)
constexpr int GamepadX = 0xC5;
constexpr int GamepadY = 0xC6;
constexpr int GamepadUp = 0xCB;     // VK_GAMEPAD_DPAD_UP: the d-pad and the left stick, apart from
constexpr int GamepadDown = 0xCC;   // the arrows, so that they steer whatever keys are bound
constexpr int GamepadStart = 0xCF;  // VK_GAMEPAD_MENU: the shell decides what it means

constexpr unsigned char DownBit = 0x80;
}  // namespace vk
