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
    {SDL_SCANCODE_LSHIFT, vk::Shift},    {SDL_SCANCODE_RSHIFT, vk::Shift},
    {SDL_SCANCODE_LCTRL, vk::Control},   {SDL_SCANCODE_RCTRL, vk::Control},
    {SDL_SCANCODE_LALT, vk::Menu},       {SDL_SCANCODE_RALT, vk::Menu},
};

}  // namespace

int VirtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode) {
    for (const FixedKey& key : kFixedKeys) {
        if (key.scancode == scancode) return key.virtualKey;
    }
    // SDL numbers the digit row and the keypad digits 1, 2, ..., 9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return vk::Digit0 + (scancode - SDL_SCANCODE_1 + 1) % 10;
    }
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
        return vk::Digit0 + (scancode - SDL_SCANCODE_KP_1 + 1) % 10;
    }
    if (keycode >= SDLK_a && keycode <= SDLK_z) return vk::LetterA + (keycode - SDLK_a);
    return 0;
}

void Snapshot(const Uint8* state, int count, uint8_t keys[256]) {
    std::memset(keys, 0, 256);
    for (int i = 0; i < count; ++i) {
        if (state[i] == 0) continue;
        const SDL_Scancode scancode = static_cast<SDL_Scancode>(i);
        const int virtualKey = VirtualKeyFor(scancode, SDL_GetKeyFromScancode(scancode));
        if (virtualKey != 0) keys[virtualKey] = vk::DownBit;
    }
}

}  // namespace sdl_keys
