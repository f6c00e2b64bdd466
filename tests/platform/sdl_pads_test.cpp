// Game controllers through SDL's virtual joystick: plugged in while running, read as keys,
// pulled out again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/sdl/sdl_pads.h"

namespace {

// Each test owns one virtual controller. SetUp attaches it and lets the pads open it from its
// added event, the test moves it through stick_, and TearDown takes it away again.
class SdlPadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");  // only the virtual one
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        Pump();
        // SDL finds a joystick by instance ID only once somebody has opened it. Pump must
        // therefore run first, and a null stick_ means the pads did not open the controller on its
        // added event.
        stick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index_));
        ASSERT_NE(stick_, nullptr) << "the added controller was not opened";
    }
    void TearDown() override {
        SDL_JoystickDetachVirtual(index_);
        // The removal event has to reach the pads while the subsystem still runs. Only then are
        // the pads closed and SDL's controller part shut down.
        Pump();
        sdl_pads::CloseAll();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Hands the pending events to the pads, as the backend's message loop does.
    static void Pump() {
        // Values set on a virtual joystick are only stored at first. This update takes them over
        // and queues the events the loop below hands on.
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) sdl_pads::OnEvent(event);
    }
    // The array is cleared first, so whatever is set afterwards comes from this one read.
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
        int buttonKey = 0;  // a face button's own key, besides Space
    };
    // An axis runs from -32768 to 32767. The stick rows place the edge of the dead zone somewhere
    // between 6000 and 20000, without fixing it any closer.
    const Case cases[] = {
        {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, 0, vk::GamepadUp},
        {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, vk::GamepadDown},
        {"A", SDL_CONTROLLER_BUTTON_A, 0, vk::Space, vk::GamepadA},
        {"Y", SDL_CONTROLLER_BUTTON_Y, 0, vk::Space, vk::GamepadY},
        {"Start", SDL_CONTROLLER_BUTTON_START, 0, vk::GamepadStart},
        {"a shoulder the game does not use", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, 0},
        {"stick pushed up", -1, -20000, vk::GamepadUp},
        {"stick pushed down", -1, 20000, vk::GamepadDown},
        {"stick inside the dead zone", -1, 6000, 0},
    };
    for (const Case& c : cases) {
        if (c.button >= 0) SDL_JoystickSetVirtualButton(stick_, c.button, 1);
        // Set in the button cases too, so that a deflection from an earlier row cannot add a key
        // to this one.
        SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, c.stickY);
        uint8_t keys[256];
        Keys(keys);
        for (int k = 0; k < 256; ++k) {
            // All 256 entries are compared, so an extra key fails as well. For "A" exactly Space
            // and GamepadA are down; for the shoulder both keys are 0 and nothing may be down.
            const bool down = (c.virtualKey != 0 && k == c.virtualKey) || (c.buttonKey != 0 && k == c.buttonKey);
            EXPECT_EQ(keys[k], down ? vk::DownBit : 0) << c.what << ", key " << k;
        }
        if (c.button >= 0) SDL_JoystickSetVirtualButton(stick_, c.button, 0);
    }
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, 0);
}

// The button is still held when the controller goes. The second Keys call delivers the removal
// before it reads, and Space must then be up without the test having released it.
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

namespace {

// A pad SDL knows no mapping for: a plain joystick with three buttons.
int AttachPlainStick() { return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 0, 3, 0); }

// The GUID such a stick has, as a mapping line names it: without the name's checksum.
std::string PlainStickGuid() {
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int index = AttachPlainStick();
    SDL_JoystickGUID id = SDL_JoystickGetDeviceGUID(index);
    // In the GUID's text these two bytes are the fifth to eighth hex digits, which become 0000.
    id.data[2] = id.data[3] = 0;
    char guid[64];
    SDL_JoystickGetGUIDString(id, guid, sizeof guid);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return guid;
}

// Plugs the plain stick in with the game controllers running, presses one button and says
// which keys the pads then give.
std::vector<int> KeysOfButton(int button) {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = AttachPlainStick();
    uint8_t keys[256] = {};
    auto read = [&keys] {
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) sdl_pads::OnEvent(event);
        std::memset(keys, 0, 256);
        sdl_pads::Read(keys);
    };
    // Delivers the added event, which gives the pads their chance to open the stick before it is
    // looked up.
    read();
    // Null when the pads left the stick unopened, as they do without a mapping. Setting the button
    // then fails without effect and the list stays empty.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    SDL_JoystickSetVirtualButton(stick, button, 1);
    read();
    std::vector<int> down;
    for (int k = 0; k < 256; ++k) {
        if (keys[k] != 0) down.push_back(k);
    }
    SDL_JoystickDetachVirtual(index);
    read();
    sdl_pads::CloseAll();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return down;
}

TEST(SdlPadMappingsTest, AMappingFileAndTheEnvironmentMapAPadPluggedInLater) {
    const std::string guid = PlainStickGuid();
    ASSERT_EQ(KeysOfButton(1), std::vector<int>{}) << "unmapped, the plain stick is no game controller";

    const std::string path = testing::TempDir() + "gamecontrollerdb.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // SDL compares the platform field with the system it runs on, so this line maps the stick on
    // Linux only.
    std::fprintf(file, "# a comment line\n%s,Plain stick,a:b0,dpup:b1,dpdown:b2,platform:Linux,\n", guid.c_str());
    std::fclose(file);
    // Called while the controller subsystem is down; the mapping must still hold when KeysOfButton
    // starts it.
    sdl_pads::LoadMappings(path);
    EXPECT_EQ(KeysOfButton(1), std::vector<int>{vk::GamepadUp});
    sdl_pads::LoadMappings(testing::TempDir() + "no-such-file.txt");  // nothing there: nothing said
    std::remove(path.c_str());

    // Same GUID, other buttons: the file gave b0 to A, this line gives it to d-pad down. Button 0
    // must therefore read as GamepadDown, not as Space.
    const std::string mapping = guid + ",Plain stick,a:b2,dpdown:b0,platform:Linux,";
    setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
    EXPECT_EQ(KeysOfButton(0), std::vector<int>{vk::GamepadDown});
    EXPECT_EQ(KeysOfButton(2), (std::vector<int>{vk::Space, vk::GamepadA}));
    unsetenv("SDL_GAMECONTROLLERCONFIG");
}

}  // namespace
