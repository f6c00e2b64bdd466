#include "platform/sdl/sdl_pads.h"

#include <cstdio>
#include <vector>

#include "platform/keys.h"

namespace sdl_pads {

namespace {

// A quarter of the stick's throw: a worn stick at rest does not steer.
constexpr Sint16 kDeadZone = 8192;

std::vector<SDL_GameController*> open;

}  // namespace

int VirtualKeyFor(SDL_GameControllerButton button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return vk::GamepadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return vk::GamepadDown;
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_Y: return vk::Space;
    case SDL_CONTROLLER_BUTTON_START: return vk::GamepadStart;
    default: return 0;
    }
}

void OnEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which);
        if (pad == nullptr) return;
        for (SDL_GameController* known : open) {
            if (known == pad) return;  // SDL hands out the same one twice: keep one reference
        }
        open.push_back(pad);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        for (auto it = open.begin(); it != open.end(); ++it) {
            SDL_Joystick* stick = SDL_GameControllerGetJoystick(*it);
            if (SDL_JoystickInstanceID(stick) == event.cdevice.which) {
                SDL_GameControllerClose(*it);
                open.erase(it);
                return;
            }
        }
    }
}

void Read(uint8_t keys[256]) {
    for (SDL_GameController* pad : open) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            const auto button = static_cast<SDL_GameControllerButton>(b);
            const int key = VirtualKeyFor(button);
            if (key != 0 && SDL_GameControllerGetButton(pad, button) != 0) keys[key] = vk::DownBit;
        }
        const Sint16 y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
        if (y < -kDeadZone) keys[vk::GamepadUp] = vk::DownBit;
        if (y > kDeadZone) keys[vk::GamepadDown] = vk::DownBit;
    }
}

void LoadMappings(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) return;  // none there
    if (SDL_GameControllerAddMappingsFromRW(file, 1) < 0) {
        std::fprintf(stderr, "kippeldash: %s: %s\n", path.c_str(), SDL_GetError());
    }
}

void CloseAll() {
    for (SDL_GameController* pad : open) SDL_GameControllerClose(pad);
    open.clear();
}

}  // namespace sdl_pads
