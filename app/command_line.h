#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"

// The game's command line: its options, the place of the record, and the answers given
// instead of a window.
namespace app {

// What settings.cfg makes of an option: kept there for the next start, held for this run
// only, or no setting at all. One column of the options' table decides it.
enum class OptionKept { NotASetting, Saved, OneRun };

struct OptionInfo {
    const char* name;
    bool takesValue;
    OptionKept kept;
};
// The options' table, row by row.
std::vector<OptionInfo> Options();

struct CommandLine {
    bool help = false;
    bool version = false;
    std::string dataDir;  // --data-dir; empty when not given
    int32_t scale = 0;    // --scale N; 0 when not given or auto
    bool autoScale = false;  // --scale auto: back to the screen's choice
    bool fullscreen = false;
    bool pauseOnFocusLoss = false;
    bool mute = false;
    int32_t volume = -1;       // --volume N; -1 when not given
    int32_t musicVolume = -1;  // --music-volume N; -1 when not given
    // The controls, each over settings.cfg when given.
    std::optional<std::vector<int>> up, down;
    std::optional<bool> practiceKeys;
    bool oneButton = false;
    int32_t speed = 0;  // --speed N; 0 when not given
    std::optional<platform::Renderer> renderer;
    std::string verify;  // --verify FILE
    std::string replay;  // --replay FILE
    bool daily = false;  // --daily: every game on today's course
    std::string ghost;   // --ghost FILE
    std::string leaderboard, name;  // --leaderboard URL, --name NAME: over settings.cfg, not kept
    bool top = false;               // --top: print the leaderboard
    // The options given that settings.cfg keeps, as given ("--up", "W", ...): read again
    // alone, they are what is saved.
    std::vector<std::string> savedArgs;
};

// The options over the settings from the file. Bindings that cannot be used (CheckControls)
// are an error in *error when the command line named them; from the file they are one
// warning in *warning and the default keys instead. True when the options changed anything
// worth keeping for the next start.
bool ApplyOptions(const CommandLine& line, Settings* settings, std::string* error, std::string* warning);

// Reads the arguments after the program's name ("--name value" or "--name=value").
// False with one message in *error for an unknown option, a missing or bad value, or a
// stray argument.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line, std::string* error);

// The record's directory, first rule that applies: --data-dir; the current directory
// (returned as "") when it already holds a hiscore.cfg, so records kept the old way and
// portable copies go on working; the user's data directory; the current directory when
// the system names none.
std::string RecordDirectory(const std::string& dataDir, bool currentHoldsRecord,
                            const std::string& userDataDir);
// The same, asking the platform about this machine.
std::string RecordDirectory(const CommandLine& line);

// The --help text, naming the record's full path.
std::string HelpText(const std::string& recordPath);

// What the command line asks for. --help and --version: their text for standard output
// and status 0; --verify FILE: its answer and status (app/verify_command.h); a bad command
// line: one line for standard error and status 2; all
// without a window. Otherwise runGame, once the record's place is set, with the window's
// settings: settings.cfg beside the record, then the options (any given is saved there for
// the next start).
struct StartUp {
    bool runGame = false;
    int status = 0;
    std::string out, err;
    Settings settings;
    std::string settingsDirectory;  // where settings.cfg lives, as the record's directory
    SettingsFile settingsFile;      // settings.cfg there, as the start read it
    std::string replay;             // the bytes of --replay FILE, watched before the title
    bool daily = false;             // --daily
    std::string ghost;              // the bytes of --ghost FILE, flown beside every game
    Settings kept;                  // what settings.cfg is to hold: the file and the kept options
};
StartUp ReadCommandLine(const std::vector<std::string>& args);

// What a save during the game writes (Alt+Enter, M, the volume keys): the settings as the keys
// left them, with the options of one run (the sound options as given, the board) as kept.
Settings SettingsToSave(const Settings& now, const StartUp& start);

}  // namespace app
