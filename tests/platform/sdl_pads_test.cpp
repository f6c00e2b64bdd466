// Game controllers through SDL's virtual joystick: plugged in while running, read as keys,
// pulled out again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/keys.h"
#include "platform/sdl/sdl_pads.h"

namespace {

class SdlPadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");  // only the virtual one
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        Pump();
        stick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index_));
        ASSERT_NE(stick_, nullptr) << "the added controller was not opened";
    }
    void TearDown() override {
        SDL_JoystickDetachVirtual(index_);
        Pump();
        sdl_pads::CloseAll();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Hands the pending events to the pads, as the backend's message loop does.
    static void Pump() {
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) sdl_pads::OnEvent(event);
    }
    static void Keys(uint8_t keys[256]) {
        std::memset(keys, 0, 256);
        Pump();
        sdl_pads::Read(keys);
    }

    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

TEST_F(SdlPadsTest, ButtonsAndTheStickBecomeTheGamesKeys) {
    struct Case {
        const char* what;
        int button;      // -1: none
        Sint16 stickY;   // the left stick, up is negative
        int virtualKey;  // 0: no key at all
    };
    const Case cases[] = {
        {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, 0, vk::Up},
        {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, vk::Down},
        {"A", SDL_CONTROLLER_BUTTON_A, 0, vk::Space},
        {"Y", SDL_CONTROLLER_BUTTON_Y, 0, vk::Space},
        {"Start", SDL_CONTROLLER_BUTTON_START, 0, vk::GamepadStart},
        {"a shoulder the game does not use", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, 0},
        {"stick pushed up", -1, -20000, vk::Up},
        {"stick pushed down", -1, 20000, vk::Down},
        {"stick inside the dead zone", -1, 6000, 0},
    };
    for (const Case& c : cases) {
        if (c.button >= 0) SDL_JoystickSetVirtualButton(stick_, c.button, 1);
        SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, c.stickY);
        uint8_t keys[256];
        Keys(keys);
        for (int k = 0; k < 256; ++k) {
            EXPECT_EQ(keys[k], c.virtualKey != 0 && k == c.virtualKey ? vk::DownBit : 0) << c.what << ", key " << k;
        }
        if (c.button >= 0) SDL_JoystickSetVirtualButton(stick_, c.button, 0);
    }
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, 0);
}

TEST_F(SdlPadsTest, APulledOutControllerIsForgotten) {
    SDL_JoystickSetVirtualButton(stick_, SDL_CONTROLLER_BUTTON_A, 1);
    uint8_t keys[256];
    Keys(keys);
    EXPECT_EQ(keys[vk::Space], vk::DownBit);
    SDL_JoystickDetachVirtual(index_);
    Keys(keys);
    EXPECT_EQ(keys[vk::Space], 0);
}

}  // namespace
