#include "platform/sdl/sdl_keys.h"

#include <cstring>

#include "platform/keys.h"

namespace sdl_keys {

namespace {

struct FixedKey {
    SDL_Scancode scancode;
    int virtualKey;
};

// Keys that keep their code whatever the layout; left and right variants share one code.
constexpr FixedKey kFixedKeys[] = {
    {SDL_SCANCODE_LEFT, vk::Left},       {SDL_SCANCODE_UP, vk::Up},
    {SDL_SCANCODE_RIGHT, vk::Right},     {SDL_SCANCODE_DOWN, vk::Down},
    {SDL_SCANCODE_SPACE, vk::Space},     {SDL_SCANCODE_RETURN, vk::Return},
    {SDL_SCANCODE_KP_ENTER, vk::Return}, {SDL_SCANCODE_ESCAPE, vk::Escape},
    {SDL_SCANCODE_TAB, vk::Tab},         {SDL_SCANCODE_BACKSPACE, vk::Back},
    {SDL_SCANCODE_F1, vk::F1},           {SDL_SCANCODE_F2, vk::F2},
    {SDL_SCANCODE_F11, vk::F11},         {SDL_SCANCODE_PAUSE, vk::Pause},
    {SDL_SCANCODE_LSHIFT, vk::Shift},    {SDL_SCANCODE_RSHIFT, vk::Shift},
    {SDL_SCANCODE_LCTRL, vk::Control},   {SDL_SCANCODE_RCTRL, vk::Control},
    {SDL_SCANCODE_LALT, vk::Menu},       {SDL_SCANCODE_RALT, vk::Menu},
};

// The keypad as Windows reports it: with NumLock on, digits and point have codes of their own
// (not those of the digit row); with NumLock off, they are the cursor keys printed under them.
struct KeypadKey {
    SDL_Scancode scancode;
    int numLockOn;
    int numLockOff;
};

constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_0, vk::Numpad0 + 0, vk::Insert},  {SDL_SCANCODE_KP_1, vk::Numpad0 + 1, vk::End},
    {SDL_SCANCODE_KP_2, vk::Numpad0 + 2, vk::Down},    {SDL_SCANCODE_KP_3, vk::Numpad0 + 3, vk::Next},
    {SDL_SCANCODE_KP_4, vk::Numpad0 + 4, vk::Left},    {SDL_SCANCODE_KP_5, vk::Numpad0 + 5, vk::Clear},
    {SDL_SCANCODE_KP_6, vk::Numpad0 + 6, vk::Right},   {SDL_SCANCODE_KP_7, vk::Numpad0 + 7, vk::Home},
    {SDL_SCANCODE_KP_8, vk::Numpad0 + 8, vk::Up},      {SDL_SCANCODE_KP_9, vk::Numpad0 + 9, vk::Prior},
    {SDL_SCANCODE_KP_PERIOD, vk::Decimal, vk::Delete}, {SDL_SCANCODE_KP_DIVIDE, vk::Divide, vk::Divide},
    {SDL_SCANCODE_KP_MULTIPLY, vk::Multiply, vk::Multiply}, {SDL_SCANCODE_KP_MINUS, vk::Subtract, vk::Subtract},
    {SDL_SCANCODE_KP_PLUS, vk::Add, vk::Add},
};

}  // namespace

int VirtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock) {
    for (const FixedKey& key : kFixedKeys) {
        if (key.scancode == scancode) return key.virtualKey;
    }
    for (const KeypadKey& key : kKeypad) {
        if (key.scancode == scancode) return numLock ? key.numLockOn : key.numLockOff;
    }
    // SDL numbers the digit row 1, 2, ..., 9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return vk::Digit0 + (scancode - SDL_SCANCODE_1 + 1) % 10;
    }
    if (keycode >= SDLK_a && keycode <= SDLK_z) return vk::LetterA + (keycode - SDLK_a);
    // Where the layout puts them, as Windows does.
    if (keycode == SDLK_MINUS) return vk::OemMinus;
    if (keycode == SDLK_EQUALS || keycode == SDLK_PLUS) return vk::OemPlus;
    return 0;
}

void Snapshot(const Uint8* state, int count, bool numLock, uint8_t keys[256]) {
    std::memset(keys, 0, 256);
    for (int i = 0; i < count; ++i) {
        if (state[i] == 0) continue;
        const SDL_Scancode scancode = static_cast<SDL_Scancode>(i);
        const int virtualKey = VirtualKeyFor(scancode, SDL_GetKeyFromScancode(scancode), numLock);
        if (virtualKey != 0) keys[virtualKey] = vk::DownBit;
    }
}

}  // namespace sdl_keys
