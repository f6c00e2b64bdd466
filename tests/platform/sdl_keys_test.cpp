/*
 * Checks how SDL keys become the key codes the game reads, first one key at a time and then as a
 * whole keyboard state. The table test asks VirtualKeyFor about each scancode and keycode pair
 * twice, with NumLock on and off. The snapshot test holds two keypad keys and runs Snapshot twice
 * over the same input, so that only the NumLock argument can explain a different result.
 */
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/sdl/sdl_keys.h"

namespace {

TEST(SdlKeysTest, KeysMapToTheVirtualKeyCodesTheGameReads) {
    // The text in fault is printed when a row fails. An expected code of 0 means the key yields no
    // code at all.
    struct Case {
        const char* fault;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        int numLockOn;
        int numLockOff;
    };
    // For a letter the keycode decides: scancode Q with keycode a must give 'A'. For the digit row
    // the scancode decides: scancode 1 with keycode ampersand must still give '1'. The semicolon
    // scancode appears twice for the same reason, giving 'M' when the keycode is m and 0 when it
    // is a semicolon.
    const Case cases[] = {
        {"letter by its place, not its label", SDL_SCANCODE_Q, SDLK_a, 'A', 'A'},  // AZERTY
        {"plain letter", SDL_SCANCODE_Z, SDLK_z, 'Z', 'Z'},
        {"punctuation key printing a letter", SDL_SCANCODE_SEMICOLON, SDLK_m, 'M', 'M'},
        {"digit row read by its label", SDL_SCANCODE_1, SDLK_AMPERSAND, '1', '1'},
        {"digit zero comes last in the row", SDL_SCANCODE_0, SDLK_0, '0', '0'},
        // The keypad has codes of its own, so its digits are never the practice keys.
        {"keypad digit", SDL_SCANCODE_KP_7, SDLK_KP_7, vk::Numpad0 + 7, vk::Home},
        {"keypad zero comes first", SDL_SCANCODE_KP_0, SDLK_KP_0, vk::Numpad0, vk::Insert},
        {"keypad one", SDL_SCANCODE_KP_1, SDLK_KP_1, vk::Numpad0 + 1, vk::End},
        {"keypad nine", SDL_SCANCODE_KP_9, SDLK_KP_9, vk::Numpad0 + 9, vk::Prior},
        {"keypad up", SDL_SCANCODE_KP_8, SDLK_KP_8, vk::Numpad0 + 8, vk::Up},
        {"keypad down", SDL_SCANCODE_KP_2, SDLK_KP_2, vk::Numpad0 + 2, vk::Down},
        {"keypad left", SDL_SCANCODE_KP_4, SDLK_KP_4, vk::Numpad0 + 4, vk::Left},
        {"keypad right", SDL_SCANCODE_KP_6, SDLK_KP_6, vk::Numpad0 + 6, vk::Right},
        {"keypad middle", SDL_SCANCODE_KP_5, SDLK_KP_5, vk::Numpad0 + 5, vk::Clear},
        {"keypad point", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, vk::Decimal, vk::Delete},
        {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, vk::Add, vk::Add},
        {"keypad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, vk::Divide, vk::Divide},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, vk::Return, vk::Return},
        {"arrow", SDL_SCANCODE_UP, SDLK_UP, vk::Up, vk::Up},
        {"arrow", SDL_SCANCODE_DOWN, SDLK_DOWN, vk::Down, vk::Down},
        {"right-hand shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, vk::Shift, vk::Shift},
        {"right-hand ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, vk::Control, vk::Control},
        {"AltGr", SDL_SCANCODE_RALT, SDLK_RALT, vk::Menu, vk::Menu},
        {"frame-rate display on", SDL_SCANCODE_F1, SDLK_F1, vk::F1, vk::F1},
        {"frame-rate display off", SDL_SCANCODE_F2, SDLK_F2, vk::F2, vk::F2},
        {"fullscreen and back", SDL_SCANCODE_F11, SDLK_F11, vk::F11, vk::F11},
        {"pause key", SDL_SCANCODE_PAUSE, SDLK_PAUSE, vk::Pause, vk::Pause},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, vk::Space, vk::Space},
        {"a key the game has no code for", SDL_SCANCODE_F3, SDLK_F3, 0, 0},
        {"punctuation", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, 0},
    };
    // Rows outside the keypad's digits and point expect the same code both times, so a NumLock
    // state that leaks into other keys fails here.
    for (const Case& c : cases) {
        EXPECT_EQ(sdl_keys::VirtualKeyFor(c.scancode, c.keycode, true), c.numLockOn) << c.fault << ", NumLock on";
        EXPECT_EQ(sdl_keys::VirtualKeyFor(c.scancode, c.keycode, false), c.numLockOff) << c.fault << ", NumLock off";
    }
}

// The snapshot the game reads: a keypad digit held with NumLock on sets its own code and
// leaves the digit row's alone.
TEST(SdlKeysTest, SnapshotKeepsTheKeypadApartFromTheDigitRow) {
    // Indexed by scancode, with 1 for a held key; the rest stay 0.
    Uint8 state[SDL_NUM_SCANCODES] = {};
    state[SDL_SCANCODE_KP_3] = 1;
    state[SDL_SCANCODE_KP_8] = 1;
    // Left unset on purpose of the check: the zeros expected below hold reliably only if Snapshot
    // writes the entries of keys that are up as well.
    uint8_t keys[256];
    sdl_keys::Snapshot(state, SDL_NUM_SCANCODES, true, keys);
    EXPECT_EQ(keys[vk::Numpad0 + 3], vk::DownBit);
    EXPECT_EQ(keys[vk::Numpad0 + 8], vk::DownBit);
    EXPECT_EQ(keys[vk::Digit0 + 3], 0);
    EXPECT_EQ(keys[vk::Up], 0);
    // The same two keys are still held. Without NumLock, keypad 8 turns into Up and keypad 3 into
    // Next, while the digit row's 3 stays up.
    sdl_keys::Snapshot(state, SDL_NUM_SCANCODES, false, keys);
    EXPECT_EQ(keys[vk::Up], vk::DownBit);
    EXPECT_EQ(keys[vk::Next], vk::DownBit);
    EXPECT_EQ(keys[vk::Digit0 + 3], 0);
}

}  // namespace
