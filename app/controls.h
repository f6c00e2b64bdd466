#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/key_snapshot.h"

// The player's keys, between the keyboard the platform read and the keys the scenes see:
// the rules only ever see Up, Down and the practice keys, whatever the player pressed.
namespace app {

struct Controls {
    // Physical keys by virtual-key code: the arrows and the keypad's arrows, whatever NumLock says.
    std::vector<int> up = {vk::Up, vk::Numpad0 + 8};
    std::vector<int> down = {vk::Down, vk::Numpad0 + 2};
    bool practiceKeys = true;  // off: the digits, Q and W do nothing in a game
    bool oneButton = false;    // any steering key, Space or a pad button held rises, else sinks
};

// The keys a scene is handed. In a game the bindings decide Up and Down; on the title a bound
// key starts a game as the arrows do.
scene::KeySnapshot SeenKeys(const scene::KeySnapshot& held, const Controls& controls, bool inGame);

// Empty when the bindings can be used; otherwise the one line that says why not.
std::string CheckControls(const Controls& controls);

// "W, S" to and from the codes; false with *error naming the first unknown key.
bool ParseKeyList(const std::string& text, std::vector<int>* keys, std::string* error);
std::string FormatKeyList(const std::vector<int>& keys);

}  // namespace app
