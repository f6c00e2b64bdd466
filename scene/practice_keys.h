#pragma once

#include <cstdint>

#include "platform/keys.h"

// The practice keys, once: the rules read them (game/rules.cpp, which gives each its bit of
// the replay's keys), the shell hides them when they are off and refuses them as bindings
// while they are on.
namespace scene {

enum class Practice : int32_t {
    HideHitBoxes,  // the run is still recorded
    ShowHitBoxes,  // the run is no longer recorded
    Level,         // jump to the row's level; the run is no longer recorded
};

struct PracticeKey {
    int key;
    Practice what;
    int32_t level;  // for Practice::Level
};

// In the order the game tests them: W after Q, so W wins; the digits 1 to 9 pick levels 0 to
// 8 and 0 picks level 9, tested last, so that with several down 0 wins.
constexpr PracticeKey kPracticeKeyRows[] = {
    {'Q', Practice::HideHitBoxes, 0},     {'W', Practice::ShowHitBoxes, 0},
    {vk::Digit0 + 1, Practice::Level, 0}, {vk::Digit0 + 2, Practice::Level, 1},
    {vk::Digit0 + 3, Practice::Level, 2}, {vk::Digit0 + 4, Practice::Level, 3},
    {vk::Digit0 + 5, Practice::Level, 4}, {vk::Digit0 + 6, Practice::Level, 5},
    {vk::Digit0 + 7, Practice::Level, 6}, {vk::Digit0 + 8, Practice::Level, 7},
    {vk::Digit0 + 9, Practice::Level, 8}, {vk::Digit0 + 0, Practice::Level, 9},
};

constexpr bool IsPracticeKey(int key) {
    for (const PracticeKey& p : kPracticeKeyRows) {
        if (p.key == key) return true;
    }
    return false;
}

}  // namespace scene
