/*
 * Turns the keys held on the keyboard or pad into the keys a scene is given, and converts and
 * checks the lists of bound keys. ParseKeyList and FormatKeyList go between names and codes
 * through the same key table, and CheckControls refuses bindings that clash with other uses of a
 * key. SeenKeys applies the bindings as they stand, so they should have passed CheckControls
 * first. Nothing is remembered between calls.
 */
#include "app/controls.h"

#include <algorithm>
#include <cctype>

#include "app/shell_keys.h"
#include "platform/common/key_table.h"
#include "scene/practice_keys.h"

namespace app {

namespace {

bool AnyDown(const scene::KeySnapshot& keys, const std::vector<int>& which) {
    return std::any_of(which.begin(), which.end(), [&keys](int key) { return keys.IsDown(key); });
}

// Overwrites the entry, so false also hides a key that is physically held. The mask wraps a code
// to one byte: 0x126 lands on 0x26.
void Set(scene::KeySnapshot& keys, int key, bool down) { keys.keys[key & 0xFF] = down ? vk::DownBit : 0; }

bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    // Both must end together, or "Pa" would match a longer name that starts with it.
    return i == a.size() && b[i] == 0;
}

// The key table's names, in any case.
int CodeOfName(const std::string& name) {
    for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
        if (SameName(name, platform::keys::kKeyRows[i].name)) return platform::keys::kKeyRows[i].virtualKey;
    }
    // 0 stands for "no such key"; ParseKeyList turns it into its error.
    return 0;
}

std::string NameOfCode(int code) {
    for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
        if (platform::keys::kKeyRows[i].virtualKey == code) return platform::keys::kKeyRows[i].name;
    }
    return "key " + std::to_string(code);
}

}  // namespace

scene::KeySnapshot SeenKeys(const scene::KeySnapshot& held, const Controls& controls, bool inGame) {
    // Bindings are tested on held and written to seen, so setting Up cannot change what is then
    // read for Down.
    scene::KeySnapshot seen = held;
    // A pad's d-pad and stick steer whatever keys are bound.
    const bool up = AnyDown(held, controls.up) || ShellKeyDown(ShellAction::PadUp, held);
    const bool down = AnyDown(held, controls.down) || ShellKeyDown(ShellAction::PadDown, held);
    if (!inGame) {
        // Any bound key starts a game, as the arrows do.
        if (up) seen.Press(vk::Up);
        if (down) seen.Press(vk::Down);
        return seen;
    }
    if (controls.oneButton) {
        // Exactly one of Up and Down is down in this mode: with nothing held, Down is.
        const bool rise = up || down || held.IsDown(vk::Space);
        Set(seen, vk::Up, rise);
        Set(seen, vk::Down, !rise);
    } else {
        // Set rather than Press: an arrow key that is no longer bound must stop steering.
        Set(seen, vk::Up, up);
        Set(seen, vk::Down, down);
    }
    if (!controls.practiceKeys) {
        for (const scene::PracticeKey& p : scene::kPracticeKeyRows) Set(seen, p.key, false);
    }
    return seen;
}

std::string CheckControls(const Controls& controls) {
    for (const std::vector<int>* list : {&controls.up, &controls.down}) {
        const char* which = list == &controls.up ? "up" : "down";
        if (list->empty()) return std::string(which) + ": no key left to steer with";
        for (int key : *list) {
            if (IsShellKey(key)) {
                return std::string(which) + "=" + NameOfCode(key) + ": the game keeps that key for itself";
            }
            // A practice key may be bound once practice keys are off, since SeenKeys then hides it
            // from the game.
            if (controls.practiceKeys && scene::IsPracticeKey(key)) {
                return std::string(which) + "=" + NameOfCode(key) +
                       ": that is a practice key; turn them off with practice_keys=0 or --practice-keys 0";
            }
        }
    }
    return "";
}

bool ParseKeyList(const std::string& text, std::vector<int>* keys, std::string* error) {
    std::vector<int> codes;
    size_t start = 0;
    // The <= gives "W," a second, empty name after the comma, which is reported as missing; empty
    // text fails the same way.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        start = end + 1;
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        const int code = CodeOfName(name);
        if (code == 0) {
            *error = name.empty() ? "a key name is missing" : "unknown key '" + name.substr(0, 20) + "'";
            return false;
        }
        // A key named twice is kept once, at its first place. The caller's list is replaced only
        // after the last name has been read.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    *keys = codes;
    return true;
}

std::string FormatKeyList(const std::vector<int>& keys) {
    std::string text;
    for (int key : keys) text += (text.empty() ? "" : ",") + NameOfCode(key);
    return text;
}

}  // namespace app
