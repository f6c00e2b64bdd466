#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/sdl/sdl_keys.h"

namespace {

TEST(SdlKeysTest, KeysMapToTheVirtualKeyCodesTheGameReads) {
    struct Case {
        const char* fault;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        int virtualKey;
    };
    const Case cases[] = {
        {"letter by its place, not its label", SDL_SCANCODE_Q, SDLK_a, 'A'},  // AZERTY
        {"plain letter", SDL_SCANCODE_Z, SDLK_z, 'Z'},
        {"punctuation key printing a letter", SDL_SCANCODE_SEMICOLON, SDLK_m, 'M'},
        {"digit row read by its label", SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
        {"digit zero comes last in the row", SDL_SCANCODE_0, SDLK_0, '0'},
        {"keypad digit", SDL_SCANCODE_KP_7, SDLK_KP_7, '7'},
        {"keypad zero", SDL_SCANCODE_KP_0, SDLK_KP_0, '0'},
        {"arrow", SDL_SCANCODE_UP, SDLK_UP, vk::Up},
        {"arrow", SDL_SCANCODE_DOWN, SDLK_DOWN, vk::Down},
        {"right-hand shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, vk::Shift},
        {"right-hand ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, vk::Control},
        {"AltGr", SDL_SCANCODE_RALT, SDLK_RALT, vk::Menu},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, vk::Return},
        {"frame-rate display on", SDL_SCANCODE_F1, SDLK_F1, vk::F1},
        {"frame-rate display off", SDL_SCANCODE_F2, SDLK_F2, vk::F2},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, vk::Space},
        {"a key the game has no code for", SDL_SCANCODE_F3, SDLK_F3, 0},
        {"punctuation", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sdl_keys::VirtualKeyFor(c.scancode, c.keycode), c.virtualKey) << c.fault;
    }
}

}  // namespace
