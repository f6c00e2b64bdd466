/*
 * Turns the program's arguments into a StartUp: the text to print, the exit status, whether a game
 * runs, and the settings it runs with. ReadCommandLine drives it: ParseCommandLine fills a
 * CommandLine from the option table, then the replay and ghost files are read, the settings
 * directory is chosen, and ApplyOptions lays the options over what the settings file holds. Two
 * sets of settings come out, one for this run and one to keep. SettingsToSave later compares the
 * live settings with both, so it needs the StartUp that ReadCommandLine filled.
 */
#include "app/command_line.h"

#include "app/leaderboard.h"
#include "app/replay_shelf.h"
#include "app/shell_keys.h"
#include "app/verify_command.h"
#include "app/version.h"
#include "parse/player_name.h"
#include "parse/whole_number.h"
#include "platform/common/escaped.h"
#include "replay/format.h"
#include "platform/display.h"
#include "platform/files.h"
#include "record/high_score.h"

namespace app {

namespace {

// Besides opening the error messages, this name is handed to platform::UserDataDirectory, so
// changing it can change where an existing record and its settings are looked for.
constexpr const char* kProgram = "kippeldash";

// The extension is compared without regard to ASCII case: in RUN.KDREPLAY the K becomes 'K' - 'A'
// + 'a' = 'k'. Only the argument is lowered, so kReplayExtension itself has to be in lower case to
// match.
bool IsReplayFileName(const std::string& arg) {
    const std::string extension = kReplayExtension;
    // The length test comes first: it keeps arg[0] off an empty argument and the subtraction below
    // from wrapping around. It also turns away a bare extension with no name before it. A leading
    // dash leaves the argument to be reported as an unknown option.
    if (arg.size() <= extension.size() || arg[0] == '-') return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = arg[arg.size() - extension.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != extension[i]) return false;
    }
    return true;
}

bool ParseScale(const std::string& text, int32_t* scale) { return parse::ParseWholeNumber(text, 1, kMaxScale, scale); }

// Shared by --up and --down. The optional stays unset until a list has parsed, which is how
// ApplyOptions tells an option that was not given from one that was.
bool ReadKeyList(const char* option, const std::string& value, std::optional<std::vector<int>>* keys,
                 std::string* error) {
    // Parsed into a local first, so a bad list leaves *keys as it was; the message from
    // ParseKeyList then gets the option's name in front.
    std::vector<int> codes;
    if (!ParseKeyList(value, &codes, error)) {
        *error = std::string(option) + ": " + *error;
        return false;
    }
    *keys = codes;
    return true;
}

// One row per option; a new option is one more row, and its column says whether
// settings.cfg keeps it.
struct OptionRow {
    const char* name;
    bool takesValue;
    // ParseCommandLine acts only on Saved, which copies the option into savedArgs; the other two
    // kinds are told apart only by whoever reads Options().
    OptionKept kept;
    // Stores the option; false with *error for a bad value.
    bool (*apply)(CommandLine* line, const std::string& value, std::string* error);
};

// The lambdas capture nothing, as they must to convert to plain function pointers; whatever a row
// stores goes through line. ParseCommandLine checks that a value is present or absent before it
// calls apply, so a row only judges the value's content.
const OptionRow kOptions[] = {
    {"--help", false, OptionKept::NotASetting,
     [](CommandLine* line, const std::string&, std::string*) {
         line->help = true;
         return true;
     }},
    {"--version", false, OptionKept::NotASetting,
     [](CommandLine* line, const std::string&, std::string*) {
         line->version = true;
         return true;
     }},
    {"--data-dir", true, OptionKept::NotASetting,
     [](CommandLine* line, const std::string& value, std::string* error) {
         // RecordDirectory takes an empty dataDir to mean that the option was not given, so an
         // empty name let through here would silently pick another directory.
         if (value.empty()) {
             *error = "--data-dir: the directory name is empty";
             return false;
         }
         line->dataDir = value;
         return true;
     }},
    {"--scale", true, OptionKept::Saved,
     [](CommandLine* line, const std::string& value, std::string* error) {
         // Set on both paths, so the last --scale wins: after "--scale auto --scale 2" autoScale
         // is false again and scale is 2.
         line->autoScale = value == "auto";
         if (line->autoScale) {
             // Clears a number left by an earlier --scale. Zero is also the value that makes
             // CreateMainWindow work out the scale from the screen, and autoScale tells
             // ApplyOptions that this zero was asked for.
             line->scale = 0;
             return true;
         }
         if (!ParseScale(value, &line->scale)) {
             *error = "--scale wants a whole number from 1 to " + std::to_string(kMaxScale) + ", or auto";
             return false;
         }
         return true;
     }},
    {"--fullscreen", false, OptionKept::Saved,
     [](CommandLine* line, const std::string&, std::string*) {
         line->fullscreen = true;
         return true;
     }},
    {"--leaderboard", true, OptionKept::OneRun,
     [](CommandLine* line, const std::string& value, std::string* error) {
         if (ParseLeaderboard(value, &line->leaderboard)) return true;
         *error = "--leaderboard wants the board's address, http://... or https://...";
         return false;
     }},
    {"--name", true, OptionKept::OneRun,
     [](CommandLine* line, const std::string& value, std::string* error) {
         if (parse::CleanPlayerName(value, &line->name)) return true;
         *error = std::string("--name wants ") + parse::kPlayerNameRule;
         return false;
     }},
    {"--top", false, OptionKept::NotASetting,
     [](CommandLine* line, const std::string&, std::string*) {
         line->top = true;
         return true;
     }},
    {"--verify", true, OptionKept::NotASetting,
     [](CommandLine* line, const std::string& value, std::string*) {
         // Only the name is kept here; the file is opened in ReadCommandLine, after the whole line
         // has parsed.
         line->verify = value;
         return true;
     }},
    {"--replay", true, OptionKept::NotASetting,
     [](CommandLine* line, const std::string& value, std::string*) {
         // The same field a replay file given on its own fills. Once it is set, a further bare
         // file name is an unexpected argument.
         line->replay = value;
         return true;
     }},
    {"--daily", false, OptionKept::NotASetting,
     [](CommandLine* line, const std::string&, std::string*) {
         line->daily = true;
         return true;
     }},
    {"--ghost", true, OptionKept::NotASetting,
     [](CommandLine* line, const std::string& value, std::string*) {
         line->ghost = value;
         return true;
     }},
    {"--pause-on-focus-loss", false, OptionKept::Saved,
     [](CommandLine* line, const std::string&, std::string*) {
         line->pauseOnFocusLoss = true;
         return true;
     }},
    {"--up", true, OptionKept::Saved,
     [](CommandLine* line, const std::string& value, std::string* error) {
         return ReadKeyList("--up", value, &line->up, error);
     }},
    {"--down", true, OptionKept::Saved,
     [](CommandLine* line, const std::string& value, std::string* error) {
         return ReadKeyList("--down", value, &line->down, error);
     }},
    {"--practice-keys", true, OptionKept::Saved,
     [](CommandLine* line, const std::string& value, std::string* error) {
         // Needs an explicit 0 or 1 because it must be able to turn a saved setting off as well as
         // on; the flags without a value, such as --one-button, can only turn theirs on.
         if (value != "0" && value != "1") {
             *error = "--practice-keys wants 0 (off) or 1 (on)";
             return false;
         }
         line->practiceKeys = value == "1";
         return true;
     }},
    {"--one-button", false, OptionKept::Saved,
     [](CommandLine* line, const std::string&, std::string*) {
         line->oneButton = true;
         return true;
     }},
    {"--speed", true, OptionKept::Saved,
     [](CommandLine* line, const std::string& value, std::string* error) {
         // A local keeps a refused number out of line->speed, where ApplyOptions reads any value
         // above zero as a speed that was asked for.
         int32_t speed = 0;
         if (!parse::ParseWholeNumber(value, kMinSpeed, replay::kFullSpeed, &speed)) {
             *error = "--speed wants a whole number from " + std::to_string(kMinSpeed) + " to " +
                      std::to_string(replay::kFullSpeed) + " (percent of full speed)";
             return false;
         }
         line->speed = speed;
         return true;
     }},
    {"--renderer", true, OptionKept::Saved,
     [](CommandLine* line, const std::string& value, std::string* error) {
         platform::Renderer renderer = platform::Renderer::Auto;
         if (!ParseRenderer(value, &renderer)) {
             *error = "--renderer wants auto, software or gpu";
             return false;
         }
         line->renderer = renderer;
         return true;
     }},
    {"--mute", false, OptionKept::OneRun,
     [](CommandLine* line, const std::string&, std::string*) {
         line->mute = true;
         return true;
     }},
    {"--volume", true, OptionKept::OneRun,
     [](CommandLine* line, const std::string& value, std::string* error) {
         // Zero is a real volume here, so ApplyOptions tests for >= 0, not > 0 as it does for the
         // scale and the speed.
         if (parse::ParseWholeNumber(value, 0, 100, &line->volume)) return true;
         *error = "--volume wants a whole number from 0 to 100";
         return false;
     }},
    {"--music-volume", true, OptionKept::OneRun,
     [](CommandLine* line, const std::string& value, std::string* error) {
         if (parse::ParseWholeNumber(value, 0, 100, &line->musicVolume)) return true;
         *error = "--music-volume wants a whole number from 0 to 100";
         return false;
     }},
};

}  // namespace

// Fills line as it goes and stops at the first bad argument, so after a false return line holds
// the options before it and should be dropped. A repeated option overwrites the earlier one.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Split at the first '=' only: "--ghost=a=b" gives the name --ghost and the value "a=b".
        // With no '=' at all, find returns npos and substr takes the whole argument.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionRow* row = nullptr;
        for (const OptionRow& candidate : kOptions) {
            if (name == candidate.name) row = &candidate;
        }
        // A replay file on its own is watched, as when the file manager opens one with the game.
        if (row == nullptr && line->replay.empty() && IsReplayFileName(arg)) {
            line->replay = arg;
            continue;
        }
        if (row == nullptr) {
            *error = (arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + platform::Escaped(arg) +
                     "' (try --help)";
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!row->takesValue) {
                *error = platform::Escaped(name) + " takes no value";
                return false;
            }
            value = arg.substr(equals + 1);
        } else if (row->takesValue) {
            // The next argument is taken as the value whatever it looks like: in "--ghost --daily"
            // the ghost file is named --daily, and no daily game is asked for. Advancing i keeps
            // it from being read again as an option.
            if (i + 1 == args.size()) {
                *error = name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (!row->apply(line, value, error)) return false;
        // Reached only after apply has accepted the value, so savedArgs holds nothing that would
        // fail when ReadCommandLine parses it again. "--scale=2" is stored as two entries,
        // "--scale" and "2", and repeats stay in order, so the second parse ends on the same last
        // value.
        if (row->kept == OptionKept::Saved) {
            line->savedArgs.push_back(row->name);
            if (row->takesValue) line->savedArgs.push_back(value);
        }
    }
    return true;
}

// Gives the table's rows without their apply functions, in table order, so other code can go
// through the options without a second list to keep in step.
std::vector<OptionInfo> Options() {
    std::vector<OptionInfo> options;
    for (const OptionRow& row : kOptions) options.push_back({row.name, row.takesValue, row.kept});
    return options;
}

// The order of preference: the directory named on the command line, then the current one if a
// record is already there, then the user's own data directory. It touches no files, so the choice
// can be tried with made-up arguments.
std::string RecordDirectory(const std::string& dataDir, bool currentHoldsRecord,
                            const std::string& userDataDir) {
    if (!dataDir.empty()) return dataDir;
    if (currentHoldsRecord) return "";
    return userDataDir;
}

// Looks for a record under its bare name, so relative to the current directory, and leaves the
// choice to the overload above. What was read is dropped; only whether the file is missing counts.
std::string RecordDirectory(const CommandLine& line) {
    std::string bytes;
    std::string why;
    // A record that is there but unreadable still belongs here: the game goes on using it.
    const bool here = platform::ReadSmallFile(store::kHighScoreFile, 0, &bytes, &why) != platform::FileRead::Missing;
    return RecordDirectory(line.dataDir, here, platform::UserDataDirectory(kProgram));
}

// In the Keys part a description starts after 29 characters: two spaces, 25 for the longest entry
// ("a letter, Space, an arrow") and two more. ShellKeyHelp is given the same 29, so a longer entry
// means changing both. recordPath goes in as it is; the caller escapes it.
std::string HelpText(const std::string& recordPath) {
    return std::string("usage: kippeldash [--data-dir DIR] [--scale N|auto] [--fullscreen] [--pause-on-focus-loss]\n"
                       "                  [--up KEYS] [--down KEYS] [--practice-keys 0|1] [--one-button]\n"
                       "                  [--speed N] [--renderer auto|software|gpu] [--replay FILE | FILE.kdreplay]\n"
                       "                  [--daily] [--ghost FILE]\n"
                       "                  [--mute] [--volume N] [--music-volume N] [--leaderboard URL --name NAME]\n"
                       "       kippeldash --verify FILE | --top [--leaderboard URL] | --help | --version\n"
                       "Kippel Dash!! " KD_VERSION ": steer Kippel up and down between the trees.\n"
                       "\n"
                       "Options:\n"
                       "  --data-dir DIR         keep the record (hiscore.cfg) in DIR, made on the first save\n"
                       "  --scale N|auto         show the frame N times over (1-16, lowered to what the\n"
                       "                         screen's work area holds); auto, the default: as large as\n"
                       "                         half the screen allows; kept in settings.cfg\n"
                       "  --fullscreen           start on the whole screen, kept in settings.cfg\n"
                       "  --pause-on-focus-loss  pause a game when the window loses the keyboard, kept in\n"
                       "                         settings.cfg (pause_on_focus_loss=0 there turns it off)\n"
                       "  --up KEYS, --down KEYS the keys that steer, by name, commas between (W or\n"
                       "                         Up,Keypad 8; by default the arrows and the keypad's)\n"
                       "  --practice-keys 0|1    0: the digits, Q and W do nothing in a game (needed to\n"
                       "                         steer with W or a digit)\n"
                       "  --one-button           hold any steering key, Space or a pad button to rise,\n"
                       "                         let go to sink\n"
                       "  --speed N              play at N percent of 30 frames a second (50-100); below\n"
                       "                         100 no record is kept\n"
                       "                         All these are kept in settings.cfg (up=, down=,\n"
                       "                         practice_keys=, one_button=, speed=).\n"
                       "  --renderer auto|software|gpu  how the frame reaches the screen: the\n"
                       "                         processor, or the graphics card scaling it; auto, the\n"
                       "                         default: the card where the system shows one; kept in\n"
                       "                         settings.cfg\n"
                       "  --replay FILE          watch a replay (.kdreplay) first, then the title; a\n"
                       "                         FILE.kdreplay alone does the same\n"
                       "  --daily                every game is today's course (UTC), the same for every\n"
                       "                         player; it keeps its day's best, never the record\n"
                       "  --ghost FILE           fly each game beside that replay's hero, see-through\n"
                       "  --verify FILE          play a replay on the rules without a window and say\n"
                       "                         its score (exit 0), where it differs (1) or why it\n"
                       "                         cannot be read (2)\n"
                       "  --leaderboard URL      post each record run to this leaderboard (http:// or\n"
                       "  --name NAME            https://) under NAME; leaderboard= and player_name= in\n"
                       "                         settings.cfg do the same; nothing is sent without both;\n"
                       "                         a run not sent waits in replays/outbox/\n"
                       "  --top                  print the leaderboard's best ten and exit\n"
                       "  --mute                 start without sound (M brings it back)\n"
                       "  --volume N             the game's volume, 0-100 (default 80, settings.cfg volume=)\n"
                       "  --music-volume N       the music's share of it, 0-100 (default 60, music_volume=)\n"
                       "  --help                 show this and exit\n"
                       "  --version              show the version and exit\n"
                       "\n"
                       "Keys:\n"
                       "  a letter, Space, an arrow  on the title: start a game\n"
                       "  Up / Down                  steer\n"
                       "  1-9, 0                     practice: jump to level 0-8, 9 (the run is not recorded)\n"
                       "  W / Q                      practice: show / hide the hit boxes (W: not recorded)\n"
                       ) +
           ShellKeyHelp(29) +
           "  a gamepad                  d-pad or left stick steer, A B X Y start, Start\n"
           "                             starts or pauses\n"
           "\n"
           "The record on this machine: " +
           recordPath + "\nEach game is kept as a replay in replays/ beside it, the record's run as " +
           kBestRunFile + ".\n";
}

// Lays only the options that were given over *settings. It writes before it checks, so after a
// false return *settings is half changed and must not be used. A fallback to the arrow keys still
// returns true, with *warning set.
bool ApplyOptions(const CommandLine& line, Settings* settings, std::string* error, std::string* warning) {
    Controls& controls = settings->controls;
    // Checked before any option is laid over the file's controls, because afterwards nothing would
    // tell a bad file from a bad command line.
    const std::string fromFile = CheckControls(controls);
    if (line.up) controls.up = *line.up;
    if (line.down) controls.down = *line.down;
    if (line.practiceKeys) controls.practiceKeys = *line.practiceKeys;
    if (line.oneButton) controls.oneButton = true;
    if (line.speed > 0) settings->speed = line.speed;
    // A scale of 0 passes only with autoScale, so "--scale auto" can replace a fixed number from
    // the file while a missing --scale leaves that number alone.
    if (line.scale > 0 || line.autoScale) settings->scale = line.scale;
    if (line.fullscreen) settings->fullscreen = true;
    if (!line.leaderboard.empty()) settings->leaderboard = line.leaderboard;
    if (!line.name.empty()) settings->playerName = line.name;
    if (line.renderer) settings->renderer = *line.renderer;
    settings->pauseOnFocusLoss = settings->pauseOnFocusLoss || line.pauseOnFocusLoss;
    // The sound options hold for this run; what the keys change is what is kept.
    if (line.mute) settings->mute = true;
    if (line.volume >= 0) settings->volume = line.volume;
    if (line.musicVolume >= 0) settings->musicVolume = line.musicVolume;
    const std::string refused = CheckControls(controls);
    if (!refused.empty()) {
        // Decides whose mistake it is. Keys named on the command line, or a file that was fine
        // until an option such as --practice-keys 1 was laid over it, are an error and stop the
        // start. A file already refused by itself, with no --up or --down given, costs only a
        // warning, so a bad settings file does not keep the game from starting.
        if (line.up || line.down || fromFile.empty()) {
            *error = refused;
            return false;
        }
        *warning = std::string(kSettingsFile) + ": " + refused + "; the arrows steer";
        // Only the steering keys go back to their defaults; practiceKeys and oneButton keep what
        // the file and the options gave them.
        const Controls defaults;
        controls.up = defaults.up;
        controls.down = defaults.down;
    }
    return true;
}

// --top: the board's best ten on standard output.
void TopAnswer(const std::string& url, StartUp* start) {
    // The url comes from the merged settings, so it may be the file's or the option's. Exit status
    // 2 means no board was named, 1 that the board gave no usable list.
    if (url.empty()) {
        start->status = 2;
        start->err += std::string(kProgram) + ": --top needs a leaderboard: --leaderboard URL, or leaderboard= in " +
                      kSettingsFile + "\n";
        return;
    }
    const platform::HttpReply reply = platform::HttpGet(TopUrl(url, 10));
    std::string why;
    // When a 200 reply cannot be formatted, FormatTop's reason stays in why, as neither branch
    // below applies. Status 0 stands for no answer at all, and there the transport's own error is
    // used.
    if (reply.status == 200 && FormatTop(reply.body, &start->out, &why)) return;
    if (reply.status == 0) {
        why = reply.error;
    } else if (reply.status != 200) {
        why = "it answered " + std::to_string(reply.status);
    }
    start->status = 1;
    // Appended, not assigned: a warning about the settings file's keys may already be in err.
    start->err += std::string(kProgram) + ": the leaderboard at " + platform::Escaped(url) + ": " +
                  platform::Escaped(why) + "\n";
}

// With 80 in the file and --volume 30, the run starts at 30 and kept holds 80. Saving while the
// volume is still 30 writes 80; after one press of volume up it is 40, which differs from the
// start and is written. An option that holds for one run and changes the settings needs a line
// here, or the next save would make it permanent.
Settings SettingsToSave(const Settings& now, const StartUp& start) {
    Settings saved = now;
    // A value the keys or the menu have not moved is still the command line's.
    if (now.leaderboard == start.settings.leaderboard) saved.leaderboard = start.kept.leaderboard;
    if (now.playerName == start.settings.playerName) saved.playerName = start.kept.playerName;
    if (now.mute == start.settings.mute) saved.mute = start.kept.mute;
    if (now.volume == start.settings.volume) saved.volume = start.kept.volume;
    if (now.musicVolume == start.settings.musicVolume) saved.musicVolume = start.kept.musicVolume;
    return saved;
}

StartUp ReadCommandLine(const std::vector<std::string>& args) {
    StartUp start;
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(args, &line, &error)) {
        start.status = 2;
        start.err = std::string(kProgram) + ": " + error + "\n";
        return start;
    }
    // Answered before any settings are loaded: checking a replay needs neither the settings
    // directory nor a window.
    if (!line.verify.empty()) {
        const VerifyAnswer answer = VerifyReplayFile(kProgram, line.verify);
        start.status = answer.status;
        start.out = answer.out;
        start.err = answer.err;
        return start;
    }
    if (!line.replay.empty()) {
        std::string why;
        replay::Replay replay;
        // The decoding is only a check that the file can be played; the decoded copy is dropped,
        // and start.replay keeps what was read from the file.
        if (!ReadReplayFile(line.replay, &start.replay, &why) || !replay::Decode(start.replay, &replay, &why)) {
            start.status = 2;
            start.err = std::string(kProgram) + ": " + platform::Escaped(line.replay) + ": " + why + "\n";
            return start;
        }
        // What the rules make of it, said before it plays.
        start.out = VerifyReplayFile(kProgram, line.replay).out;
    }
    if (!line.ghost.empty()) {
        std::string why;
        replay::Replay ghost;
        // Checked like --replay, so an unreadable ghost stops the program here and not in the
        // middle of a game. The ghost is only decoded, not played through on the rules.
        if (!ReadReplayFile(line.ghost, &start.ghost, &why) || !replay::Decode(start.ghost, &ghost, &why)) {
            start.status = 2;
            start.err = std::string(kProgram) + ": --ghost " + platform::Escaped(line.ghost) + ": " + why + "\n";
            return start;
        }
    }
    start.daily = line.daily;
    start.settingsDirectory = RecordDirectory(line);
    if (line.help) {
        start.out = HelpText(platform::Escaped(platform::AbsolutePath(store::RecordFile(start.settingsDirectory).Path())));
    } else if (line.version) {
        start.out = "Kippel Dash!! " KD_VERSION "\n";
    } else {
        start.runGame = true;
        Settings& settings = start.settings;
        start.settingsFile = SettingsFile(start.settingsDirectory);
        settings = start.settingsFile.Load();
        // Copied before the options are applied: start.kept is built from this, and taking it
        // later would carry one-run values such as --volume into the file.
        const Settings fromFile = settings;
        std::string warning;
        if (!ApplyOptions(line, &settings, &error, &warning)) {
            start.runGame = false;
            start.status = 2;
            start.err = std::string(kProgram) + ": " + error + "\n";
            return start;
        }
        if (!warning.empty()) start.err = std::string(kProgram) + ": " + warning + "\n";
        // Comes after ApplyOptions so that a board named in settings.cfg works too. It returns
        // before the save below, so "--scale 2 --top" changes nothing on disk.
        if (line.top) {
            start.runGame = false;
            TopAnswer(settings.leaderboard, &start);
            return start;
        }
        // What settings.cfg keeps: the file with the options its table marks saved, read again
        // alone. The others (the sound's, the board's) hold for this run only, even when a
        // saved option brings a save along, and in the saves the keys make during the game.
        CommandLine kept;
        std::string unused;
        ParseCommandLine(line.savedArgs, &kept, &unused);
        start.kept = fromFile;
        // Both messages can be dropped because the check meets the same controls as the call
        // above: every option that changes them is marked Saved, and a new one must be as well. If
        // the file's keys were refused there, the arrows replace them here too, and the save below
        // writes them.
        ApplyOptions(kept, &start.kept, &unused, &unused);
        // With scale 1 and volume 80 in the file, "--scale 3 --volume 20" plays at 3 and 20 but
        // writes 3 and 80. Without a saved option the file is left untouched.
        if (!line.savedArgs.empty()) start.settingsFile.Save(start.kept);
    }
    return start;
}

}  // namespace app
