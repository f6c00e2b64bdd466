#pragma once

#include <cstddef>
#include <string>

#include "scene/key_snapshot.h"

// The keys the shell answers, whatever scene is on, once: the shell and its watching scenes
// read them here, the controls refuse them as bindings, and --help lists them from here.
namespace app {

enum class ShellAction {
    FrameRateOn,   // held: the frame rate in the title bar
    FrameRateOff,  // held: the title bar stops following it
    Fullscreen,
    Pause,       // a game or a watched run: pause and go on
    Escape,      // the menu on the title; leaves fullscreen; pauses a game; stops a watched run
    Watch,       // on the title: the record's run; while watching: stop
    WatchSpeed,  // while watching: 1x / 4x
    Mute,
    VolumeDown,
    VolumeUp,
    PadUp,  // a pad's d-pad and stick steer whatever keys are bound
    PadDown,
};

// Whether Alt decides: Alt+Enter is the fullscreen's, Enter alone the title's.
enum class WithAlt { Either, Held, Up };

struct ShellKey {
    int key = 0;
    WithAlt alt = WithAlt::Either;
};

struct ShellKeyRow {
    ShellAction action;
    ShellKey keys[3];   // a key of 0 ends the list
    const char* names;  // as --help names the keys (the key table's names); null: not listed
    const char* help;
    const char* card;  // what it does in a word or two, for the menu's card of keys
};

extern const ShellKeyRow kShellKeys[];
extern const size_t kShellKeyCount;

// A key some row of the table answers (Alt aside): no binding may take it.
bool IsShellKey(int key);
// Whether a key of the action is down now (with Alt as its row wants).
bool ShellKeyDown(ShellAction action, const scene::KeySnapshot& now);
// Down now and not at the last read.
bool ShellKeyPressed(ShellAction action, const scene::KeySnapshot& now, const scene::KeySnapshot& before);

// --help's lines for the table's rows: "  NAMES" padded to the column, then the help.
std::string ShellKeyHelp(size_t column);

}  // namespace app
