/*
 * Keeps a list of open game controllers and turns their input into virtual keys. OnEvent adds and
 * removes entries as SDL reports devices, and Read polls each entry for the buttons held and the
 * left stick. VirtualKeyFor answers for a single button press instead, from the same button table,
 * so both paths agree on which buttons count.
 */
#include "platform/sdl/sdl_pads.h"

#include <cstdio>
#include <vector>

#include "platform/common/gamepad.h"

namespace sdl_pads {

namespace {

std::vector<SDL_GameController*> open;

// The game's buttons by SDL's names.
constexpr struct {
    SDL_GameControllerButton sdl;
    platform::pads::Button button;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, platform::pads::kUp}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, platform::pads::kDown},
    {SDL_CONTROLLER_BUTTON_A, platform::pads::kA},        {SDL_CONTROLLER_BUTTON_B, platform::pads::kB},
    {SDL_CONTROLLER_BUTTON_X, platform::pads::kX},        {SDL_CONTROLLER_BUTTON_Y, platform::pads::kY},
    {SDL_CONTROLLER_BUTTON_START, platform::pads::kStart},
};

}  // namespace

int VirtualKeyFor(SDL_GameControllerButton button) {
    for (const auto& b : kButtons) {
        if (b.sdl == button) return platform::pads::KeyFor(b.button);
    }
    return 0;
}

void OnEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // `which` is a device index here but an instance ID in the removal event, so the removal
        // branch compares it with each open pad's joystick ID.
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
                // The erase invalidates the iterator, so the loop must end here.
                return;
            }
        }
    }
}

void Read(uint8_t keys[256]) {
    for (SDL_GameController* pad : open) {
        platform::pads::Pad held;
        for (const auto& b : kButtons) held.held[b.button] = SDL_GameControllerGetButton(pad, b.sdl) != 0;
        // SDL's Y axis runs from -32768 at the top to 32767 at the bottom.
        held.stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
        platform::pads::AddKeys(held, keys);
    }
}

void LoadMappings(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) return;  // none there
    // The 1 has SDL close the file itself, on failure too.
    if (SDL_GameControllerAddMappingsFromRW(file, 1) < 0) {
        std::fprintf(stderr, "kippeldash: %s: %s\n", path.c_str(), SDL_GetError());
    }
}

void CloseAll() {
    for (SDL_GameController* pad : open) SDL_GameControllerClose(pad);
    open.clear();
}

}  // namespace sdl_pads
