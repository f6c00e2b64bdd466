/*
 * Plays the game's own loop without a window, on a virtual clock, and records what happens as
 * trace lines, screenshots, sound and exit status. Run parses the arguments, answers the modes
 * that need no loop, then installs headless callbacks and hands app::Run a factory that wraps each
 * new scene in a RecordedScene. One Runner is shared by all of them: in a frame, its ReadKeys sets
 * the keys, the wrapper's Update counts and traces, its Draw notes which update is on show, and
 * Painted takes screenshots and posts the quit. The final checks in Run depend on those counters,
 * so they come after the loop.
 */
#include "runner/sim.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/command_line.h"
#include "app/menu/menu_scene.h"
#include "app/ghost.h"
#include "app/recorded_game.h"
#include "app/replay_shelf.h"
#include "app/scene_factory.h"
#include "app/shell_title.h"
#include "app/sound_out.h"
#include "app/verify_command.h"
#include "app/watched_replay.h"
#include "audio/wave_file.h"
#include "game/game_scene.h"
#include "gfx/bitmap.h"
#include "gfx/digit_readout.h"
#include "parse/whole_number.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "record/high_score.h"
#include "replay/daily.h"
#include "replay/format.h"
#include "runner/escaped.h"
#include "runner/image_file.h"
#include "runner/key_script.h"
#include "runner/random_keys.h"
#include "title/title_scene.h"

namespace sim {
namespace {

// Printed for --help and -h only; an unknown option gets a single line that points here. The
// option names appear again in ParseOptions, so a new option has to be added in both places.
constexpr const char* kUsage =
    "usage: kippeldash-sim [--start title|game] [--keys FILE | --random-keys SEED] [--updates N]\n"
    "                      [--games N] [--trace] [--shot N:FILE]... [--stall N:MS]...\n"
    "                      [--start-clock MS] [--data-dir DIR] [--report-memory]\n"
    "                      [--up KEYS] [--down KEYS] [--practice-keys 0|1] [--one-button]\n"
    "                      [--speed N] [--replay FILE] [--daily DATE] [--ghost FILE]\n"
    "                      [--audio FILE.wav] [--sounds] [--mute] [--volume N] [--music-volume N]\n"
    "       kippeldash-sim --verify FILE\n"
    "       kippeldash-sim --render-sounds DIR\n"
    "Runs the game's own loop without a window, on a virtual clock.\n"
    "  --start title|game  the first scene (default title)\n"
    "  --keys FILE         key script: lines \"N KEY...\", from update N on exactly these keys\n"
    "                      are held (UP DOWN LEFT RIGHT SPACE ENTER ESCAPE TAB BACKSPACE - F1 F2\n"
    "                      A-Z 0-9); all the updates of a frame see the keys of its first update\n"
    "  --random-keys SEED  keys a restless player might hold, drawn from SEED (a whole number):\n"
    "                      start keys on the title, arrows in play, now and then practice keys\n"
    "  --updates N         stop at the end of the frame that runs update N (1 or more;\n"
    "                      default 100000)\n"
    "  --games N           stop once N games have ended (default 1), going on through the\n"
    "                      title in between\n"
    "  --trace             one JSON line of state after each update\n"
    "  --shot N:FILE       write the frame drawn after update N to FILE (.png or BMP)\n"
    "  --stall N:MS        MS milliseconds pass before the frame of update N, as if the window\n"
    "                      had been dragged: the loop then catches up\n"
    "  --start-clock MS    the clock's first reading (default 0)\n"
    "  --data-dir DIR      read and write the record (hiscore.cfg) in DIR instead of the\n"
    "                      current directory, read the game's settings.cfg there, and keep\n"
    "                      each finished game's replay there\n"
    "  --up KEYS, --down KEYS, --practice-keys 0|1, --one-button, --speed N\n"
    "                      the game's controls and pace, as the game takes them (kippeldash\n"
    "                      --help); the key script still names the physical keys held\n"
    "  --replay FILE       the first scene plays a replay (.kdreplay) as the window shows it,\n"
    "                      its keys instead of a script's\n"
    "  --daily DATE        every game is that day's course (YYYY-MM-DD, UTC), as the game's\n"
    "                      --daily plays today's; it keeps no record\n"
    "  --ghost FILE        fly each game beside that replay's hero; with --trace the ghost's\n"
    "                      state follows each update's line as a line of scene \"ghost\"\n"
    "  --verify FILE       play a replay on the rules and say its score (exit 0), where it\n"
    "                      differs (1) or why it cannot be read (2); nothing else is run\n"
    "  --report-memory     after games 1, 10, 100, ... and at the end, the peak resident set\n"
    "                      size on stderr\n"
    "  --audio FILE.wav    write what the player would have heard (48 kHz 16-bit stereo WAV)\n"
    "  --sounds            one line per event the scenes and the shell report: the update, the\n"
    "                      event, its value, and the sound's frame it reaches the mixer at\n"
    "  --mute, --volume N, --music-volume N   the game's sound options, for --audio\n"
    "  --render-sounds DIR write each sound and each tune alone as DIR/NAME.wav (DIR made when\n"
    "                      missing), and each pitched voice at its highest note, a second long\n"
    "                      (DIR/voice_NAME_CENTIHZ.wav), and nothing else\n";

// A screenshot to take. Shots may be given in any order and several may name one update, because
// Painted goes through the whole list at each paint.
struct Shot {
    int64_t update = 0;
    std::string path;
};

// A jump of the clock. The list must be strictly increasing by update, which ParseOptions
// enforces, since ReadKeys walks it with one index that never goes back.
struct Stall {
    int64_t update = 0;
    uint32_t milliseconds = 0;
};

// Everything the command line asks for. ParseOptions fills it once, and Runner then keeps a
// reference to it, so it has to outlive the run and stay unchanged.
struct Options {
    bool startInGame = false;
    int64_t updates = 100000;
    int64_t games = 1;
    bool trace = false;
    std::vector<KeyStep> keys;
    std::vector<Shot> shots;
    std::vector<Stall> stalls;
    uint32_t startClock = 0;
    std::string dataDir;  // empty: the current directory
    std::optional<uint64_t> randomKeys;  // the seed
    bool reportMemory = false;
    bool help = false;
    std::string verify;  // --verify FILE
    // The file's contents rather than its path: the file is read and test-decoded while the
    // arguments are parsed, so a bad replay stops the run before the loop starts. Empty means that
    // the option was not given; the ghost below follows the same rule.
    std::string replay;  // the bytes of --replay FILE
    std::optional<uint32_t> daily;  // --daily DATE: its day
    std::string ghost;   // the bytes of --ghost FILE
    app::CommandLine game;  // the game's own options
    std::string audioFile;     // --audio; empty: none
    bool sounds = false;
    std::string renderSounds;  // --render-sounds DIR
};

// "N:REST" with N an update from 1 on and REST not empty.
bool SplitUpdate(const std::string& value, int64_t* update, std::string* rest) {
    // Only the first colon separates, so REST may hold more of them: "12:a:b.png" gives update 12
    // and "a:b.png". Both "12" and "12:" are refused.
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon + 1 == value.size()) return false;
    // The upper bound of 2^40 leaves the 64-bit update counters far from overflow. Zero is within
    // the parser's range and is turned away by the second test, because updates count from 1.
    if (!parse::ParseWholeNumber(value.substr(0, colon), 0, INT64_C(1) << 40, update) || *update < 1) return false;
    *rest = value.substr(colon + 1);
    return true;
}

// Why a path that is there cannot be a file of the run ("" when it can): a directory would
// fail its reads, and a FIFO or a socket would hold the run up in its open for good.
std::string NotAFile(const std::string& path) {
    // The error_code form reports a failure without throwing. A path that does not exist comes out
    // as "", which lets --shot create its file and leaves --keys to report the failed open itself.
    // Links are followed, so a link to a directory counts as a directory.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) return "";
    if (std::filesystem::is_directory(status)) return "is a directory";
    if (std::filesystem::is_fifo(status) || std::filesystem::is_socket(status)) return "is a FIFO or a socket, not a file";
    return "";
}

// Parses the arguments; on failure returns false with one message in *error.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
    // Arguments are taken from left to right and the first bad one ends the parse. Repeated --shot
    // and --stall options add up, while for a plain value such as --updates the last one wins.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--trace") {
            options->trace = true;
            continue;
        }
        if (option == "--help" || option == "-h") {
            // Only noted here, and acted on in Run once everything has been parsed, so "--help
            // --bogus" still fails on the unknown option.
            options->help = true;
            continue;
        }
        if (option == "--report-memory") {
            options->reportMemory = true;
            continue;
        }
        if (option == "--sounds") {
            options->sounds = true;
            continue;
        }
        // The game's own options, read as the game reads them.
        const bool gameFlag = option == "--one-button" || option == "--mute";
        const bool gameOption = option == "--up" || option == "--down" || option == "--practice-keys" ||
                                option == "--speed" || option == "--volume" || option == "--music-volume";
        // An option that lacks its value is let through on purpose: it is listed again in
        // kWithValue, so a trailing "--speed" reaches the common "needs a value" message below.
        if (gameFlag || (gameOption && i + 1 < args.size())) {
            // Each option goes to the game's parser alone, as one or two words, and all of them
            // fill the same CommandLine. The parser's own message is passed on unchanged.
            std::vector<std::string> words = {option};
            if (gameOption) words.push_back(args[++i]);
            if (!app::ParseCommandLine(words, &options->game, error)) return false;
            continue;
        }
        static const char* const kWithValue[] = {"--start",       "--keys",     "--updates",     "--games",
                                                 "--shot",        "--stall",    "--start-clock", "--data-dir",
                                                 "--random-keys", "--up",       "--down",        "--practice-keys",
                                                 "--speed",         "--verify",   "--replay",     "--daily", "--ghost",
                                                 "--volume",        "--music-volume", "--audio",  "--render-sounds"};
        bool known = false;
        for (const char* name : kWithValue) known = known || option == name;
        // Tested before the value is looked for, so an unknown option at the end of the line is
        // called unknown rather than short of a value.
        if (!known) {
            *error = "unknown option '" + Escaped(option) + "' (try --help)";
            return false;
        }
        if (i + 1 == args.size()) {
            *error = option + " needs a value";
            return false;
        }
        // The next argument is the value whatever it looks like: "--keys --trace" names a script
        // file called "--trace".
        const std::string& value = args[++i];
        if (option == "--start") {
            if (value != "title" && value != "game") {
                *error = "--start: '" + Escaped(value) + "' is neither title nor game";
                return false;
            }
            options->startInGame = value == "game";
        } else if (option == "--updates") {
            if (!parse::ParseWholeNumber(value, 0, INT64_C(1) << 40, &options->updates) || options->updates < 1) {
                *error = "--updates: '" + Escaped(value) + "' is not a whole number of updates from 1 on";
                return false;
            }
        } else if (option == "--games") {
            if (!parse::ParseWholeNumber(value, 0, INT64_C(1) << 40, &options->games) || options->games < 1) {
                *error = "--games: '" + Escaped(value) + "' is not a whole number of games from 1 on";
                return false;
            }
        } else if (option == "--data-dir") {
            options->dataDir = value;
        } else if (option == "--verify") {
            options->verify = value;
        } else if (option == "--replay") {
            std::string why;
            replay::Replay replay;
            // Decoded only to refuse an unreadable replay early, with the reason in the message.
            // The decoded form is dropped at the end of this branch, and the raw bytes are what
            // the shell is given later.
            if (!app::ReadReplayFile(value, &options->replay, &why) || !replay::Decode(options->replay, &replay, &why)) {
                *error = "--replay: '" + Escaped(value) + "': " + why;
                return false;
            }
        } else if (option == "--daily") {
            replay::Date date;
            if (!replay::ParseDate(value, &date)) {
                *error = "--daily: '" + Escaped(value) + "' is not a day as YYYY-MM-DD";
                return false;
            }
            options->daily = replay::DayNumber(date);
        } else if (option == "--ghost") {
            std::string why;
            replay::Replay ghost;
            if (!app::ReadReplayFile(value, &options->ghost, &why) || !replay::Decode(options->ghost, &ghost, &why)) {
                *error = "--ghost: '" + Escaped(value) + "': " + why;
                return false;
            }
        } else if (option == "--audio") {
            options->audioFile = value;
        } else if (option == "--render-sounds") {
            options->renderSounds = value;
        } else if (option == "--start-clock") {
            int64_t start = 0;
            if (!parse::ParseWholeNumber(value, 0, int64_t{UINT32_MAX}, &start)) {
                *error = "--start-clock: '" + Escaped(value) + "' is not a reading of the 32-bit millisecond clock";
                return false;
            }
            options->startClock = static_cast<uint32_t>(start);
        } else if (option == "--stall") {
            Stall stall;
            std::string ms;
            int64_t length = 0;
            // A stall of 0 ms is accepted, and the longest is INT32_MAX ms, nearly 25 days of
            // virtual time.
            if (!SplitUpdate(value, &stall.update, &ms) ||
                !parse::ParseWholeNumber(ms, 0, int64_t{INT32_MAX}, &length)) {
                *error = "--stall: '" + Escaped(value) + "' is not N:MS with N an update from 1 on";
                return false;
            }
            stall.milliseconds = static_cast<uint32_t>(length);
            // An equal update is refused as well as an earlier one: "5:100" followed by "5:200" is
            // an error, so two stalls before one update have to be added up by the caller.
            if (!options->stalls.empty() && stall.update <= options->stalls.back().update) {
                *error = "--stall: update " + std::to_string(stall.update) + " does not come after update " +
                         std::to_string(options->stalls.back().update);
                return false;
            }
            options->stalls.push_back(stall);
        } else if (option == "--random-keys") {
            int64_t seed = 0;
            if (!parse::ParseWholeNumber(value, 0, INT64_MAX, &seed)) {
                *error = "--random-keys: '" + Escaped(value) + "' is not a whole number";
                return false;
            }
            options->randomKeys = static_cast<uint64_t>(seed);
        } else if (option == "--keys") {
            if (const std::string why = NotAFile(value); !why.empty()) {
                *error = "--keys: '" + Escaped(value) + "' " + why;
                return false;
            }
            std::ifstream file(value);
            if (!file) {
                *error = "--keys: cannot open '" + Escaped(value) + "': " + std::strerror(errno);
                return false;
            }
            // The parser's message already names the script and the line, so only the option's
            // name is put in front of it.
            if (!ParseKeyScript(file, value, &options->keys, error)) {
                *error = "--keys: " + *error;
                return false;
            }
        } else {
            // Every other name in kWithValue has been dealt with by now, which leaves --shot. A
            // name added to that table without a branch of its own would end up here and be read
            // as N:FILE.
            Shot shot;
            if (!SplitUpdate(value, &shot.update, &shot.path)) {
                *error = "--shot: '" + Escaped(value) + "' is not N:FILE with N an update from 1 on";
                return false;
            }
            if (const std::string why = NotAFile(shot.path); !why.empty()) {
                *error = "--shot: '" + Escaped(shot.path) + "' " + why;
                return false;
            }
            options->shots.push_back(shot);
        }
    }
    // These conflicts are checked after the loop so that the order of the options does not matter.
    // A script that yields no steps counts as no script in both tests.
    if (!options->replay.empty() && (options->randomKeys || !options->keys.empty())) {
        *error = "--replay brings its own keys: no --keys or --random-keys with it";
        return false;
    }
    if (options->randomKeys && !options->keys.empty()) {
        *error = "--keys and --random-keys exclude each other";
        return false;
    }
    return true;
}

// The process's peak resident set size in kB as the kernel reports it, or -1.
long PeakResidentKilobytes() {
    // Scans the file word by word until the line "VmHWM: 12345 kB", from which it returns 12345.
    // If the file cannot be opened the loop never starts, and if no number follows the word the
    // stream fails and the loop ends; both give -1.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        long kilobytes = 0;
        if (word == "VmHWM:" && status >> kilobytes) return kilobytes;
    }
    return -1;
}

// Each trace line is one complete JSON object that starts with the update and the scene, so a
// reader can tell the kinds apart before looking at the other fields.
void TraceTitle(std::ostream& out, int64_t update, const title::TitleScene& title) {
    out << "{\"update\":" << update << ",\"scene\":\"title\",\"frameCount\":" << title.frameCount
        << ",\"logoY\":" << title.logo.y << "}\n";
}

void TraceMenu(std::ostream& out, int64_t update, const app::MenuScene& menu) {
    // Indexed by the numeric value of the menu's current screen, so the names must stay in the
    // order of that enum, and a screen added there needs a name here.
    static const char* const kScreens[] = {"top", "runs", "options", "keys", "board", "name", "address"};
    // A menu without lines is traced with an empty "line", since indexing its list with Chosen()
    // would read past the end.
    out << "{\"update\":" << update << ",\"scene\":\"menu\",\"screen\":\""
        << kScreens[static_cast<int>(menu.CurrentScreen())] << "\",\"chosen\":" << menu.Chosen() << ",\"line\":\""
        << Escaped(menu.Lines().empty() ? "" : menu.Lines()[menu.Chosen()]) << "\",\"message\":\"" << Escaped(menu.Message())
        << "\"}\n";
}

// Writes one state under the scene name it is given. The game and its ghost both come through
// here, so their lines have the same fields and can be compared one by one.
void TraceState(std::ostream& out, int64_t update, const game::State& game, const char* name) {
    // The score as the readout shows it.
    const int32_t score = gfx::AsSigned(game.score);
    out << "{\"update\":" << update << ",\"scene\":\"" << name << "\",\"level\":" << game.level << ",\"score\":" << score
        << ",\"heroX\":" << game.heroX << ",\"heroY\":" << game.heroY
        << ",\"hitTimer\":" << game.hitTimer << ",\"spawnDelay\":" << game.spawnDelay
        << ",\"levelTimer\":" << game.levelTimer << ",\"obstacles\":[";
    // Obstacles are written in array order as ["bottom",x,y] or ["top",x,y]. The comma goes before
    // each one but the first, so an empty list gives [].
    for (int32_t i = 0; i < game.obstacleCount; ++i) {
        const game::Obstacle& o = game.obstacles[i];
        out << (i ? "," : "") << "[\"" << (o.kind == game::ObstacleKind::Bottom ? "bottom" : "top") << "\"," << o.x
            << "," << o.y << "]";
    }
    out << "]}\n";
}

// What the run has seen so far, shared by the scenes it wraps and the platform's callbacks.
struct Runner {
    // Without --random-keys the generator is seeded with 0 but never asked, because ReadKeys tests
    // the option first. The options and both streams are held by reference and must outlive this
    // object.
    Runner(const Options& o, std::ostream& trace, std::ostream& messages)
        : options(o), out(trace), err(messages), randomKeys(o.randomKeys.value_or(0)) {}

    const Options& options;
    std::ostream& out;
    std::ostream& err;
    RandomKeys randomKeys;
    int64_t updates = 0;     // updates run so far, catch-up updates included
    int64_t lastDrawn = 0;   // the update whose frame the back buffer holds
    int64_t gamesEnded = 0;
    // Set by the scene factory in Run. It tells the random keys whether to play or to start a
    // game, and lets the factory see that a game has just ended.
    bool inGame = false;
    bool stopping = false;
    // Interleaved stereo, two samples for each frame.
    std::vector<int16_t> audio;  // what the sound out played, with --audio
    // Counted even when no samples are kept, because --sounds prints it as the time of each event.
    int64_t audioFrames = 0;
    size_t nextStep = 0;
    size_t nextStall = 0;
    // Carried over from frame to frame: a script's keys stay down until its next step replaces
    // them.
    std::vector<int> held;
    std::vector<bool> shotTaken;
    std::string error;  // the first screenshot that could not be written

    // The loop ends once the frame of the last update is painted (see Painted): a quit posted
    // now would come before that paint.
    void Stop() { stopping = true; }

    // Once a frame, before its updates: the stalls that come before it, then its keys.
    void ReadKeys(uint8_t keys[256]) {
        // The frame's first update, which decides what is due. If a frame runs updates 11 to 40,
        // the next one starts at 41: a stall set for update 20 passes now, and of the key steps
        // set for 15 and 30 only the later one takes effect, since each step replaces the whole
        // set.
        const int64_t first = updates + 1;
        while (nextStall < options.stalls.size() && options.stalls[nextStall].update <= first) {
            platform::headless::AdvanceClock(options.stalls[nextStall++].milliseconds);
        }
        while (nextStep < options.keys.size() && options.keys[nextStep].from <= first) {
            held = options.keys[nextStep++].keys;
        }
        // Asked once a frame with increasing updates, as RandomKeys::At requires. It replaces the
        // script's keys, which loses nothing because ParseOptions refuses the two together.
        if (options.randomKeys) held = randomKeys.At(first, inGame);
        // Only held keys are written; the other entries stay as the caller passed them.
        for (const int key : held) keys[key] = vk::DownBit;
    }

    // Called by the factory when a game gives way to a scene that is not a game. Reaching the
    // --games count only marks the run as stopping, so the scene that follows is still made and
    // painted once.
    void GameEnded() {
        ++gamesEnded;
        if (options.reportMemory) {
            bool powerOfTen = true;  // 1, 10, 100, ...
            // Divides down to 1 and requires each step to end in 0. For 100 it tests 100 and 10
            // and reports; for 110 it tests 110, then 11, and does not; for 1 the loop never runs
            // and the answer stays true.
            for (int64_t n = gamesEnded; n > 1; n /= 10) powerOfTen = powerOfTen && n % 10 == 0;
            if (powerOfTen) ReportMemory("after game " + std::to_string(gamesEnded));
        }
        if (gamesEnded == options.games) Stop();
    }

    // Goes to the message stream, so the trace on the other stream keeps its one object per line.
    void ReportMemory(const std::string& when) {
        err << "kippeldash-sim: " << when << " (update " << updates << "): peak RSS " << PeakResidentKilobytes()
            << " kB\n";
    }

    // Each paint shows the frame drawn after update lastDrawn.
    void Painted(const uint32_t* pixels, int32_t width, int32_t height) {
        for (size_t i = 0; i < options.shots.size(); ++i) {
            // The same drawn frame may be painted more than once, and only the first paint is
            // written. Before the first Draw lastDrawn is 0, which matches no shot because shots
            // start at update 1.
            if (shotTaken[i] || options.shots[i].update != lastDrawn) continue;
            // Marked before the write, so a file that cannot be written is reported through error
            // and not as a shot that was never taken.
            shotTaken[i] = true;
            gfx::Bitmap frame(width, height);
            // The cast comes first so that the product is computed in size_t and not in 32 bits.
            frame.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
            std::string why;
            // The write stands before the test of error, so every shot is still attempted after a
            // failure while only the first reason is kept.
            if (!WriteImageFile(options.shots[i].path, frame, &why) && error.empty()) error = why;
        }
        if (stopping) platform::PostQuit();
    }
};

// The game a scene plays, whether the game's own or one the shell wraps.
const game::GameScene* GameOf(const scene::Scene* scene) {
    // Tries each known wrapper in turn. What a GhostedGame holds goes through this function again,
    // because it may be a wrapped game itself. A title, a menu or a null pointer gives nullptr,
    // and Update relies on that to go on to its other cases.
    if (const auto* game = dynamic_cast<const game::GameScene*>(scene)) return game;
    if (const auto* ghosted = dynamic_cast<const app::GhostedGame*>(scene)) return GameOf(&ghosted->Game());
    if (const auto* recorded = dynamic_cast<const app::RecordedGame*>(scene)) return &recorded->Game();
    if (const auto* watched = dynamic_cast<const app::WatchedReplay*>(scene)) return &watched->Game();
    return nullptr;
}

// The game's own scene inside, the trace and the update count around it.
class RecordedScene : public scene::Scene {
public:
    // Takes ownership of the inner scene. The Runner is only referenced and serves every scene of
    // the run, so its counts go on from one scene to the next.
    RecordedScene(std::unique_ptr<scene::Scene> inner, Runner& runner)
        : inner_(std::move(inner)), runner_(runner) {}

    scene::SceneResult Update(const scene::KeySnapshot& keys) override {
        // The inner scene moves first, so the trace shows the state after the update. Events it
        // reports while it runs still see the old count, which is why the --sounds listener adds
        // 1.
        const scene::SceneResult result = inner_->Update(keys);
        const int64_t update = ++runner_.updates;
        if (runner_.options.trace) {
            if (const game::GameScene* game = GameOf(inner_.get())) {
                TraceState(runner_.out, update, game->state, "game");
                const auto* ghosted = dynamic_cast<const app::GhostedGame*>(inner_.get());
                // The ghost's line comes right after the game's line of the same update and stops
                // once the ghost's own game is over.
                if (ghosted != nullptr && ghosted->TheGhost() != nullptr && !ghosted->TheGhost()->Over()) {
                    TraceState(runner_.out, update, ghosted->TheGhost()->State(), "ghost");
                }
            } else if (const auto* title = dynamic_cast<const title::TitleScene*>(inner_.get())) {
                TraceTitle(runner_.out, update, *title);
            } else if (const auto* shellTitle = dynamic_cast<const app::ShellTitle*>(inner_.get())) {
                TraceTitle(runner_.out, update, shellTitle->Title());
            } else if (const auto* menu = dynamic_cast<const app::MenuScene*>(inner_.get())) {
                TraceMenu(runner_.out, update, *menu);
            }
        }
        // Only marks the run as stopping. If one frame runs updates 4 to 7 and --updates is 5,
        // then 6 and 7 still run, the frame of 7 is painted, and the run ends with a count of 7.
        if (update == runner_.options.updates) runner_.Stop();
        return result;
    }

    void Draw() override {
        inner_->Draw();
        // Holds the last update of the frame, so the catch-up updates before it never become
        // lastDrawn and a shot of one of them finds no match.
        runner_.lastDrawn = runner_.updates;
    }

    // Not Pausable: a scripted run never waits for a key to go on.
    bool InPlay() const override { return inner_->InPlay(); }
    // The loop is handed this wrapper and not the scene inside, so these questions have to be
    // passed on for the inner scene's overlay to be seen.
    bool HasOverlay() const override { return inner_->HasOverlay(); }
    void DrawOverlay(gfx::Bitmap& frame) override { inner_->DrawOverlay(frame); }
    bool OverlayOnTop() const override { return inner_->OverlayOnTop(); }

private:
    std::unique_ptr<scene::Scene> inner_;
    Runner& runner_;
};

// Each sound and tune alone, one WAV file each, for listening.
int RenderSounds(const std::string& directory, std::ostream& out, std::ostream& err) {
    std::string why;
    // Done before anything is rendered, so a directory that cannot be made costs no work.
    if (!platform::MakeDirectories(directory, &why)) {
        err << "kippeldash-sim: --render-sounds: " << Escaped(why) << "\n";
        return 1;
    }
    std::vector<audio::NamedRender> renders = audio::RenderAll();
    // The voices are moved to the end of the same list, so one loop writes and reports them all.
    for (audio::NamedRender& voice : audio::RenderVoices()) renders.push_back(std::move(voice));
    for (const audio::NamedRender& render : renders) {
        const std::string path = directory + "/" + render.name + ".wav";
        std::ofstream file(path, std::ios::binary);
        file << audio::WaveFile(render.samples);
        // Flushing brings a failed write to light while errno still belongs to it. A failed open
        // is caught here too, because the stream stays in its failed state. Files written before
        // the failure are left in place.
        if (!file.flush()) {
            err << "kippeldash-sim: --render-sounds: cannot write '" << Escaped(path) << "': " << std::strerror(errno)
                << "\n";
            return 1;
        }
        out << path << "\n";
    }
    return 0;
}

}  // namespace

// Returns 0 when all that was asked for was done, 1 when an output could not be written or a shot
// was never taken, and 2 when the arguments or the game's options were refused. With --verify the
// status is the verifier's own.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!ParseOptions(args, &options, &error)) {
        err << "kippeldash-sim: " << error << "\n";
        return 2;
    }
    // The modes that run no game come in a fixed order: help wins over --verify, and --verify over
    // --render-sounds. They return before the headless platform is started.
    if (options.help) {
        out << kUsage;
        return 0;
    }
    if (!options.verify.empty()) {
        const app::VerifyAnswer answer = app::VerifyReplayFile("kippeldash-sim", options.verify);
        out << answer.out;
        err << answer.err;
        return answer.status;
    }
    if (!options.renderSounds.empty()) return RenderSounds(options.renderSounds, out, err);

    // The platform's callbacks and the scenes refer to this object, so it is created before either
    // and lives until the loop has returned.
    Runner runner(options, out, err);
    // Parallel to options.shots, one flag for each; Painted and the final check use the same index
    // in both.
    runner.shotTaken.assign(options.shots.size(), false);
    platform::headless::Setup setup;
    setup.clockStart = options.startClock;
    setup.keyboard = [&runner](uint8_t keys[256]) { runner.ReadKeys(keys); };
    setup.frame = [&runner](const uint32_t* pixels, int32_t width, int32_t height) {
        runner.Painted(pixels, width, height);
    };
    // --sounds needs the audio callback as well, even if no file is written, because its lines
    // carry the count of frames played.
    const bool listening = !options.audioFile.empty() || options.sounds;
    if (listening) {
        setup.audio = [&runner](const int16_t* frames, int32_t count) {
            runner.audioFrames += count;
            // count is in stereo frames, so 48 frames append 96 samples.
            if (!runner.options.audioFile.empty()) runner.audio.insert(runner.audio.end(), frames, frames + 2 * count);
        };
    }
    platform::headless::Start(std::move(setup));

    // The game's settings beside the record, then the options, as the game takes them.
    app::SettingsFile settingsFile(options.dataDir);
    app::Settings settings = settingsFile.Load();
    std::string warning;
    if (!app::ApplyOptions(options.game, &settings, &error, &warning)) {
        err << "kippeldash-sim: " << error << "\n";
        return 2;
    }
    if (!warning.empty()) err << "kippeldash-sim: " << warning << "\n";
    // Only a run at full speed keeps a record. The value goes both into the shell and into the
    // factory, since either way of making a scene needs it.
    const bool keepsRecord = settings.speed == replay::kFullSpeed;
    // Services of this run alone, its record file among them: a run in a test process starts
    // as a new program would. The high score comes from the file even when the run starts in
    // a game, so that a game never overwrites a better record it did not see.
    app::RunServices services(options.dataDir);
    services.record.Load();
    // Replays are kept only where the run was told to keep its files.
    app::ReplayShelf shelf(options.dataDir);
    app::ShellScenes shell;
    // A null shelf also steers the factory: with no data directory, no daily course and no ghost,
    // ordinary scenes are made without the shell.
    shell.shelf = options.dataDir.empty() ? nullptr : &shelf;
    shell.attract = false;
    shell.firstReplay = options.replay;
    // The menu's board, where the run's settings name one, answered before the next frame so
    // that a run's frames are the same every time.
    shell.httpGet = [](const std::string& url) { return platform::HttpGet(url); };
    shell.boardWaits = true;
    shell.keepsRecord = keepsRecord;
    shell.conditions = app::ConditionsOf(settings);
    if (options.daily) {
        shell.conditions.daily = true;
        shell.conditions.day = *options.daily;
        shell.today = *options.daily;
    }
    shell.ghost = options.ghost;
    shell.dailyGhost = settings.ghost;
    // Makes the next scene from the result of the last one; kStay stands for the first scene of
    // the run. By default the first call gives the title, kGoToGame then sets inGame, and the
    // following kGoToTitle finds it set, counts one ended game and, with --games 1, stops the run.
    const app::SceneFactory factory = [&runner, &services, &shell, keepsRecord](
                                          scene::SceneResult result, gfx::Bitmap& surface) -> std::unique_ptr<scene::Scene> {
        // Read before inGame is overwritten below, since the end of a game shows only in the
        // change from true to false.
        const bool wasGame = runner.inGame;
        // Returns before inGame is touched, so opening the menu neither starts nor ends a game.
        if (result == app::kOpenMenu) {  // the title waits behind it, in the loop's keeping
            return std::make_unique<RecordedScene>(app::MakeShellScene(result, services.Get(surface), shell), runner);
        }
        const bool watching = (result == scene::kStay && !shell.firstReplay.empty()) || result == app::kWatchChosen;
        // The menu's other games: today's course (the --daily day, 1970-01-01 without it, so
        // that a run is the same whenever it is run) and the record's course with its ghost.
        const bool otherGame = result == app::kDailyRun || result == app::kRaceBest;
        // A watched replay counts as a game: its end adds to --games, and while it runs inGame is
        // true.
        const bool startsGame = watching || otherGame || result == scene::kGoToGame ||
                                (result == scene::kStay && runner.options.startInGame);
        runner.inGame = startsGame;
        // A game that leads straight into another game is not counted here, because startsGame is
        // true again.
        if (wasGame && !startsGame) runner.GameEnded();
        std::unique_ptr<scene::Scene> scene;
        if (watching || shell.shelf != nullptr || shell.conditions.daily || !shell.ghost.empty()) {
            // Reduces the result to what the shell has to make. The shell gets kStay only for the
            // first scene of --replay; with --start game the first kStay becomes kGoToGame, and
            // otherwise it becomes kGoToTitle.
            const scene::SceneResult asked = result == app::kWatchChosen || otherGame ? result
                                             : watching                   ? scene::kStay
                                             : startsGame                 ? scene::kGoToGame
                                                                          : scene::kGoToTitle;
            scene = app::MakeShellScene(asked, services.Get(surface), shell);
        } else {
            scene = app::MakeScene(startsGame ? scene::kGoToGame : scene::kGoToTitle, services.Get(surface), keepsRecord);
        }
        return std::make_unique<RecordedScene>(std::move(scene), runner);
    };
    // The game's own sound, in virtual time: the headless output plays a millisecond's worth
    // of it for each millisecond of the clock.
    std::optional<app::SoundOut> sound;
    if (listening) {
        // Filled before the listener is added, because the listener dereferences it without a
        // test. Without --audio or --sounds it stays empty and the loop gets a null pointer
        // instead.
        sound.emplace(settings);
        services.events.Listen([&sound](const scene::Event& event) { sound->Report(event); });
    }
    if (options.sounds) {
        services.events.Listen([&runner](const scene::Event& event) {
            // The wrapper raises the count only after the inner update returns, so an event from
            // update 57 arrives while the count is 56, and 1 is added.
            runner.out << (runner.updates + 1) << " " << audio::OpName(app::OpFor(event.kind)) << " " << event.value
                       << " " << runner.audioFrames << "\n";
        });
    }
    // What the menu changes is saved where the run keeps its files, as the game saves it.
    app::Application::SettingsSaver save;
    // Without a data directory save stays an empty function, so this run writes no settings into
    // the current directory.
    if (!options.dataDir.empty()) {
        save = [&settingsFile](const app::Settings& changed) { settingsFile.Save(changed); };
    }
    // Returns once the quit posted by Painted has ended the loop. The factory, the listeners and
    // save refer to locals of this function, so those must all still exist until then.
    app::Run(factory, settings, save, &services.events, sound ? &*sound : nullptr, &shell.host);
    out.flush();
    if (!options.audioFile.empty()) {
        std::ofstream file(options.audioFile, std::ios::binary);
        file << audio::WaveFile(runner.audio);
        // As for the rendered sounds, one test after the flush covers the open, the write and the
        // flush. A failure returns at once, ahead of the memory report and the screenshot checks.
        if (!file.flush()) {
            err << "kippeldash-sim: --audio: cannot write '" << Escaped(options.audioFile) << "': " << std::strerror(errno)
                << "\n";
            return 1;
        }
    }
    if (options.reportMemory) runner.ReportMemory("at the end, " + std::to_string(runner.gamesEnded) + " games");

    // Failed writes are reported before shots that were never taken, and only the first of them is
    // named.
    if (!runner.error.empty()) {
        err << "kippeldash-sim: --shot: " << runner.error << "\n";
        return 1;
    }
    // A screenshot asked for but never taken is a failure, not a missing file found later.
    for (size_t i = 0; i < options.shots.size(); ++i) {
        if (runner.shotTaken[i]) continue;
        const Shot& shot = options.shots[i];
        err << "kippeldash-sim: --shot " << shot.update << ":" << Escaped(shot.path) << ": ";
        // Tells the two causes apart by the final count. If the run ended at 100, a shot of 120
        // was never reached, while a shot of 57 from a frame that ran 55 to 58 was passed over,
        // because only 58 was drawn.
        if (shot.update > runner.updates) {
            err << "the run ended at update " << runner.updates << "\n";
        } else {
            err << "update " << shot.update << " was a catch-up update, never drawn\n";
        }
        return 1;
    }
    return 0;
}

}  // namespace sim
