/*
 * One table ties each shell action to its keys, and the queries below walk it and keep no state of
 * their own. ShellKeyDown and ShellKeyPressed find the action's row and test its keys against
 * snapshots the caller holds, so a press is only as exact as the earlier snapshot passed in.
 * IsShellKey and ShellKeyHelp go through the rows themselves.
 */
#include "app/shell_keys.h"

#include <algorithm>

namespace app {

// Row order is the order of the help lines. Slots a row leaves out are zero-filled, which marks
// them unused.
const ShellKeyRow kShellKeys[] = {
    {ShellAction::FrameRateOn, {{vk::F1}}, "F1", "frame rate in the title bar on", "Frame rate"},
    {ShellAction::FrameRateOff, {{vk::F2}}, "F2", "frame rate off (the title bar keeps its last text)", "Rate off"},
    {ShellAction::Fullscreen, {{vk::Return, WithAlt::Held}, {vk::F11}}, "Alt+Enter / F11", "fullscreen and back", "Fullscreen"},
    {ShellAction::Pause, {{vk::LetterP}, {vk::Pause}, {vk::GamepadStart}}, "P / Pause",
     "in a game or watching a run: pause and go on", "Pause"},
    {ShellAction::Escape, {{vk::Escape}}, "Escape", "on the title: the menu; leave fullscreen; in a game: pause; watching: stop", "Menu, back"},
    {ShellAction::Watch, {{vk::Return, WithAlt::Up}}, "Enter", "on the title: watch the record's run; watching: stop", "Record's run"},
    {ShellAction::WatchSpeed, {{vk::Tab}}, "Tab", "watching a run: 1x / 4x", "Watch 1x/4x"},
    {ShellAction::Mute, {{vk::LetterM}}, "M", "in a game or paused: sound off and on", "Mute"},
    {ShellAction::VolumeDown, {{vk::OemMinus}, {vk::Subtract}}, "-", "volume down by 10 (the keypad's - too)", "Volume down"},
    {ShellAction::VolumeUp, {{vk::OemPlus}, {vk::Add}}, "+ / =", "volume up by 10 (the keypad's + too)", "Volume up"},
    {ShellAction::PadUp, {{vk::GamepadUp}}, nullptr, nullptr, nullptr},
    {ShellAction::PadDown, {{vk::GamepadDown}}, nullptr, nullptr, nullptr},
};

const size_t kShellKeyCount = sizeof kShellKeys / sizeof kShellKeys[0];

namespace {

bool Down(const ShellKey& key, const scene::KeySnapshot& keys) {
    if (!keys.IsDown(key.key)) return false;
    if (key.alt == WithAlt::Held) return keys.IsDown(vk::Menu);
    if (key.alt == WithAlt::Up) return !keys.IsDown(vk::Menu);
    return true;
}

const ShellKeyRow& RowOf(ShellAction action) {
    for (const ShellKeyRow& row : kShellKeys) {
        if (row.action == action) return row;
    }
    return kShellKeys[0];  // every action has its row (tests/shell_keys_test.cpp)
}

}  // namespace

bool IsShellKey(int key) {
    for (const ShellKeyRow& row : kShellKeys) {
        for (const ShellKey& k : row.keys) {
            // Without the zero test, key 0 would match the unused slots and count as taken.
            if (k.key != 0 && k.key == key) return true;
        }
    }
    return false;
}

bool ShellKeyDown(ShellAction action, const scene::KeySnapshot& now) {
    for (const ShellKey& k : RowOf(action).keys) {
        if (k.key != 0 && Down(k, now)) return true;
    }
    return false;
}

bool ShellKeyPressed(ShellAction action, const scene::KeySnapshot& now, const scene::KeySnapshot& before) {
    for (const ShellKey& k : RowOf(action).keys) {
        // Only the key itself must be newly down, not Alt: with Enter already held, pressing Alt
        // makes the fullscreen chord true but is no press.
        if (k.key != 0 && Down(k, now) && !before.IsDown(k.key)) return true;
    }
    return false;
}

std::string ShellKeyHelp(size_t column) {
    std::string text;
    for (const ShellKeyRow& row : kShellKeys) {
        if (row.names == nullptr) continue;
        std::string line = std::string("  ") + row.names;
        // At least one space always follows the names: with column 4, "  F1" is already 4 long and
        // grows to 5.
        line.resize(std::max(column, line.size() + 1), ' ');
        text += line + row.help + "\n";
    }
    return text;
}

}  // namespace app
