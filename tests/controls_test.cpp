// The player's keys between the keyboard and the scenes: bindings, practice keys off, one
// button, and the settings and options that choose them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/controls.h"
#include "app/settings.h"
#include "app/shell_keys.h"
#include "platform/common/key_table.h"
#include "scene/practice_keys.h"

namespace {

scene::KeySnapshot Held(const std::vector<int>& keys) {
    scene::KeySnapshot snapshot;
    // Letters and digits are given by their character, so 'W' and vk::Up can stand in one list.
    for (int key : keys) snapshot.Press(key);
    return snapshot;
}

app::Controls WasdLike() {
    app::Controls c;
    // Assigning replaces the default list and does not add to it, so the arrows are no longer
    // bound. The practice keys go off with it because W is one of them, and CheckControls refuses
    // the binding while they are on.
    c.up = {'W'};
    c.down = {'S'};
    c.practiceKeys = false;
    return c;
}

TEST(ControlsTest, TheKeysAGameSees) {
    app::Controls oneButton;
    oneButton.oneButton = true;
    struct Case {
        // Printed when the row fails, so it words what has gone wrong and not what is expected.
        const char* fault;
        app::Controls controls;
        std::vector<int> held;
        bool inGame;
        std::vector<int> seen;  // of Up, Down, W, 5, Q: the ones down
    };
    // In a game a bound key turns into the arrow it stands for: S held under WasdLike is seen as
    // Down, while 5 and Q beside it vanish. Off the title the rule differs: W is seen both as
    // itself and as Up, so nothing typed there is lost. One button has just two states in a game,
    // Up with a key held and Down with none, and out of a game it adds nothing.
    const Case cases[] = {
        {"the default keys do not steer as before", {}, {vk::Up}, true, {vk::Up}},
        {"the keypad's arrows with NumLock on do not steer", {}, {vk::Numpad0 + 2}, true, {vk::Down}},
        {"the practice keys are lost by default", {}, {'W', '5', 'Q'}, true, {'W', '5', 'Q'}},
        {"a pad's d-pad does not steer once keys are bound", WasdLike(), {vk::GamepadDown}, true, {vk::Down}},
        {"a pad's d-pad does not start a game", {}, {vk::GamepadUp}, false, {vk::Up}},
        {"W does not steer up once bound", WasdLike(), {'W'}, true, {vk::Up}},
        {"an arrow left unbound still steers", WasdLike(), {vk::Up, vk::Down}, true, {}},
        {"practice keys off still reach the game", WasdLike(), {'5', 'Q', 'S'}, true, {vk::Down}},
        {"a bound key does not start a game from the title", WasdLike(), {'S'}, false, {vk::Down}},
        {"the title loses the practice keys", WasdLike(), {'W'}, false, {'W', vk::Up}},
        {"one button: Space does not rise", oneButton, {vk::Space}, true, {vk::Up}},
        {"one button: a steering key does not rise", oneButton, {vk::Down}, true, {vk::Up}},
        {"one button: nothing held does not sink", oneButton, {}, true, {vk::Down}},
        {"one button: the title steers", oneButton, {}, false, {}},
    };
    for (const Case& c : cases) {
        const scene::KeySnapshot seen = app::SeenKeys(Held(c.held), c.controls, c.inGame);
        // A braced list in a range-for needs one type for its elements, hence the casts of the
        // characters to int. All five keys are checked in each row, so a key that should be hidden
        // counts as much as one that should be seen.
        for (int key : {vk::Up, vk::Down, static_cast<int>('W'), static_cast<int>('5'), static_cast<int>('Q')}) {
            const bool want = std::find(c.seen.begin(), c.seen.end(), key) != c.seen.end();
            EXPECT_EQ(seen.IsDown(key), want) << c.fault << " (key " << key << ")";
        }
    }
}

TEST(ControlsTest, BindingsThatCannotWorkAreRefusedInOneLine) {
    // Three bindings that fail for different reasons: W while it is still a practice key, P which
    // the shell keeps, and a direction with no key at all.
    app::Controls practice = WasdLike();
    practice.practiceKeys = true;
    app::Controls shell;
    shell.up = {'P'};
    app::Controls none;
    none.down = {};
    EXPECT_EQ(app::CheckControls(app::Controls{}), "");
    EXPECT_EQ(app::CheckControls(WasdLike()), "");
    const std::string line = app::CheckControls(practice);
    // The message has to name the setting that would make the binding work, not just refuse it.
    EXPECT_NE(line.find("practice_keys=0"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(app::CheckControls(shell), "");
    EXPECT_NE(app::CheckControls(none), "");
}

// Every key of the shell's table, bound up or down, by name on the command line where the
// key table names it: refused in one line, as the game keeps it for itself.
TEST(ControlsTest, EveryKeyTheShellAnswersIsRefusedAsABinding) {
    int keys = 0;
    for (size_t i = 0; i < app::kShellKeyCount; ++i) {
        for (const app::ShellKey& k : app::kShellKeys[i].keys) {
            // 0 is no key, so such an entry is neither tried nor counted.
            if (k.key == 0) continue;
            ++keys;
            // Just one direction is changed and the other keeps its default, so the refusal can
            // come only from the shell's key.
            for (const bool up : {true, false}) {
                app::Controls controls;
                (up ? controls.up : controls.down) = {k.key};
                const std::string line = app::CheckControls(controls);
                EXPECT_NE(line.find("keeps that key for itself"), std::string::npos) << k.key << ": " << line;
            }
            // The search goes by key code and does not stop at the first match, so each name the
            // table has for the key is tried. A key without a row is tested through CheckControls
            // alone.
            for (size_t r = 0; r < platform::keys::kKeyRowCount; ++r) {
                const platform::keys::KeyRow& row = platform::keys::kKeyRows[r];
                if (row.virtualKey != k.key) continue;
                app::CommandLine line;
                std::string error;
                std::string warning;
                // The name itself is good, so parsing must succeed; the refusal comes one step
                // later, when ApplyOptions puts the options and the settings together.
                ASSERT_TRUE(app::ParseCommandLine({"--up", row.name}, &line, &error)) << row.name << ": " << error;
                app::Settings settings;
                EXPECT_FALSE(app::ApplyOptions(line, &settings, &error, &warning)) << "--up " << row.name;
                EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            }
        }
    }
    // Guards against a loop that passes because it ran over next to nothing.
    EXPECT_GE(keys, 16);
    // And a key of no row is taken.
    app::Controls controls;
    controls.up = {'S'};
    EXPECT_EQ(app::CheckControls(controls), "");
}

// The practice keys, from their table: refused while on, taken once off, hidden from a game then.
TEST(ControlsTest, EveryPracticeKeyIsRefusedWhileOnAndHiddenWhenOff) {
    for (const scene::PracticeKey& p : scene::kPracticeKeyRows) {
        app::Controls controls;
        controls.up = {p.key};
        EXPECT_NE(app::CheckControls(controls).find("practice key"), std::string::npos) << p.key;
        controls.practiceKeys = false;
        EXPECT_EQ(app::CheckControls(controls), "") << p.key;
        // Up goes back to its arrow first, so the practice key is no longer a binding and only its
        // hiding is tested.
        controls.up = {vk::Up};
        EXPECT_FALSE(app::SeenKeys(Held({p.key}), controls, true).IsDown(p.key)) << p.key;
    }
}

TEST(ControlsTest, KeyListsReadAndWriteBack) {
    std::vector<int> keys;
    std::string error;
    ASSERT_TRUE(app::ParseKeyList("w, Up ,w", &keys, &error)) << error;
    EXPECT_EQ(keys, (std::vector<int>{'W', vk::Up}));  // case and spaces do not matter; a repeat counts once
    // What FormatKeyList writes must be text that ParseKeyList takes, since the settings file
    // relies on the round trip.
    std::vector<int> back;
    ASSERT_TRUE(app::ParseKeyList(app::FormatKeyList(keys), &back, &error));
    EXPECT_EQ(back, keys);
    // An empty item spoils the whole list, whether it stands alone, at the end or in the middle;
    // it is not skipped.
    for (const char* bad : {"", "W,", "Bogus", "W,,S"}) {
        EXPECT_FALSE(app::ParseKeyList(bad, &keys, &error)) << bad;
        EXPECT_NE(error, "") << bad;
    }
}

TEST(ControlsTest, SettingsAndOptionsMeetAsTheGameTakesThem) {
    struct Case {
        const char* file;
        std::vector<std::string> args;
        bool ok;
        std::vector<int> up;
        bool practiceKeys;
        int32_t speed;
        // Whether ApplyOptions warned. What ParseSettings has to say goes to a separate string,
        // which this test does not look at.
        bool warned;
    };
    // Taken from a default Controls, so the rows follow the defaults if those change.
    const std::vector<int> arrows = app::Controls{}.up;
    // The same clash ends in two ways. With up=W in the file and the practice keys on, the game
    // falls back to the arrows with a warning; with --up W on the command line it is refused.
    // Either source can supply the missing half: practice_keys=0 in the file lets --up W through,
    // and --practice-keys 0 rescues the file's up=W. Speeds 49 and 101 lie just outside the range,
    // so 100 stays.
    const Case cases[] = {
        {"", {}, true, arrows, true, 100, false},
        {"up=W\npractice_keys=0\nspeed=50\n", {}, true, {'W'}, false, 50, false},
        {"", {"--up", "W", "--practice-keys", "0", "--speed", "75"}, true, {'W'}, false, 75, false},
        {"practice_keys=0\n", {"--up", "W"}, true, {'W'}, false, 100, false},
        {"", {"--up", "W"}, false, {}, true, 100, false},             // the command line is refused
        {"up=W\n", {}, true, arrows, true, 100, true},                // the file's binding gives way
        {"up=W\n", {"--practice-keys", "0"}, true, {'W'}, false, 100, false},
        {"speed=49\nspeed=101\n", {}, true, arrows, true, 100, false},  // ignored lines, warned on load
    };
    for (const Case& c : cases) {
        std::string warnings;
        app::Settings settings = app::ParseSettings(c.file, &warnings);
        app::CommandLine line;
        std::string error;
        ASSERT_TRUE(app::ParseCommandLine(c.args, &line, &error)) << error;
        std::string warning;
        // The bindings can be judged only here, after both sources are read: neither the file nor
        // the command line alone shows whether W and the practice keys clash.
        const bool ok = app::ApplyOptions(line, &settings, &error, &warning);
        EXPECT_EQ(ok, c.ok) << c.file << error;
        // After a refusal the settings are not looked at, only that the error names the option
        // that would cure it.
        if (!ok) {
            EXPECT_NE(error.find("--practice-keys 0"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(settings.controls.up, c.up) << c.file;
        EXPECT_EQ(settings.controls.practiceKeys, c.practiceKeys) << c.file;
        EXPECT_EQ(settings.speed, c.speed) << c.file;
        EXPECT_EQ(!warning.empty(), c.warned) << c.file << warning;
    }
    // These fail while parsing, before any settings are involved: values out of range, a key name
    // that does not exist, and a value given to a switch that takes none.
    for (const char* bad : {"--speed=49", "--speed=101", "--practice-keys=2", "--up=Bogus", "--one-button=1"}) {
        app::CommandLine line;
        std::string error;
        EXPECT_FALSE(app::ParseCommandLine({bad}, &line, &error)) << bad;
    }
}

TEST(ControlsTest, EveryControlIsKeptInSettings) {
    app::Settings s;
    s.controls = WasdLike();
    s.controls.oneButton = true;
    // Like the other values set here, 60 differs from its default, so a field that was not written
    // or not read back would show up as the default and fail.
    s.speed = 60;
    std::string warnings;
    const app::Settings back = app::ParseSettings(app::FormatSettings(s), &warnings);
    // No warnings means that ParseSettings knows every line that FormatSettings wrote.
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(back.controls.up, s.controls.up);
    EXPECT_EQ(back.controls.down, s.controls.down);
    EXPECT_FALSE(back.controls.practiceKeys);
    EXPECT_TRUE(back.controls.oneButton);
    EXPECT_EQ(back.speed, 60);
}

}  // namespace
